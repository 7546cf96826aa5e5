#include <QProcess>
#include <QtTest>

// The high-DPI rule of the start-up, each case in a child process with an environment of
// its own, so that nothing of it reaches this test.
class tst_HighDpi : public QObject {
    Q_OBJECT

private slots:
    void rule_data();
    void rule();
};

void tst_HighDpi::rule_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value; a missing name is unset
    QTest::addColumn<QString>("autoScale");
    QTest::addColumn<int>("attribute");

    QTest::newRow("nothing set") << QStringList() << "1" << 1;
    QTest::newRow("both empty") << QStringList({ "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=" })
                                << "1" << 1;
    QTest::newRow("scale factor") << QStringList({ "QT_SCALE_FACTOR=2" }) << "<unset>" << 0;
    QTest::newRow("screen scale factors")
        << QStringList({ "QT_SCREEN_SCALE_FACTORS=1.5" }) << "<unset>" << 0;
    QTest::newRow("scale factor keeps the user's auto value")
        << QStringList({ "QT_SCALE_FACTOR=2", "QT_AUTO_SCREEN_SCALE_FACTOR=0" }) << "0" << 0;
    QTest::newRow("auto value overwritten when no factor is set")
        << QStringList({ "QT_AUTO_SCREEN_SCALE_FACTOR=0" }) << "1" << 1;
}

void tst_HighDpi::rule()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, autoScale);
    QFETCH(int, attribute);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
        { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR" })
        env.remove(QString::fromLatin1(name));
    for (const QString &setting : qAsConst(environment)) {
        const int eq = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProgram(QStringLiteral(CF_HIGHDPIPROBE));
    probe.start();
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    QCOMPARE(output,
        QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR=%1\nAA_EnableHighDpiScaling=%2\n")
            .arg(autoScale)
            .arg(attribute));
}

QTEST_GUILESS_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
