#include "appidrules.h"

#include <QtTest>

// Application IDs by flatpak's rules: the proposal for any project name is valid, and
// every invalid ID is refused with its reason.
class tst_AppIdRules : public QObject {
    Q_OBJECT

private slots:
    void propose_data();
    void propose();
    void problem_data();
    void problem();
};

void tst_AppIdRules::propose_data()
{
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QString>("id");

    QTest::newRow("plain") << "demo"
                           << "com.example.demo";
    QTest::newRow("dash kept in the last element") << "image-viewer"
                                                   << "com.example.image-viewer";
    QTest::newRow("blank and plus") << "my app++"
                                    << "com.example.my_app__";
    QTest::newRow("starts with a digit") << "2048"
                                         << "com.example._2048";
    QTest::newRow("starts with a dash") << "-x"
                                        << "com.example._-x";
    QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Grüße") << "com.example.Gr__e";
    QTest::newRow("empty") << ""
                           << "com.example.app";
    QTest::newRow("too long") << QString(300, QLatin1Char('a'))
                              << QStringLiteral("com.example.") + QString(243, QLatin1Char('a'));
}

void tst_AppIdRules::propose()
{
    QFETCH(QString, projectName);
    QFETCH(QString, id);
    QCOMPARE(AppIdRules::propose(projectName), id);
    QCOMPARE(AppIdRules::problem(id), QString());
}

void tst_AppIdRules::problem_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("reasonPart"); // empty: valid

    QTest::newRow("valid") << "org.example.Demo"
                           << "";
    QTest::newRow("valid with _ and digits and a last dash") << "io._3d.viewer_2-beta"
                                                             << "";
    QTest::newRow("255 characters")
        << QStringLiteral("a.b.") + QString(251, QLatin1Char('c')) << "";
    QTest::newRow("256 characters")
        << QStringLiteral("a.b.") + QString(252, QLatin1Char('c')) << "255";
    QTest::newRow("empty") << ""
                           << "empty";
    QTest::newRow("two elements") << "com.example"
                                  << "three parts";
    QTest::newRow("the old proposal without a name") << "com.example."
                                                     << "is empty";
    QTest::newRow("two dots") << "org..example.App"
                              << "is empty";
    QTest::newRow("digit first") << "org.example.2048"
                                 << "\"2048\" does not";
    QTest::newRow("dash not last") << "org.my-company.App"
                                   << "Only the last part";
    QTest::newRow("blank") << "org.example.My App"
                           << "\" \" is not allowed";
    QTest::newRow("slash") << "org.example/App.x"
                           << "\"/\" is not allowed";
    QTest::newRow("non-ASCII letter")
        << QString::fromUtf8("org.example.Äpp") << "start with a letter";
}

void tst_AppIdRules::problem()
{
    QFETCH(QString, id);
    QFETCH(QString, reasonPart);
    const QString reason = AppIdRules::problem(id);
    if (reasonPart.isEmpty())
        QCOMPARE(reason, QString());
    else
        QVERIFY2(reason.contains(reasonPart), qPrintable(reason));
}

QTEST_GUILESS_MAIN(tst_AppIdRules)
#include "tst_appidrules.moc"
