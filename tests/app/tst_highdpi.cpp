#include "xvfbserver.h"

#include <QProcess>
#include <QtTest>

// The high-DPI rule of the start-up, as the scale a window is drawn at on a screen of twice
// the usual density (192 dots per inch), where Qt's automatic scaling alone gives 2. Each
// case runs in a child process with an environment of its own, so that nothing of it
// reaches this test.
class tst_HighDpi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rule_data();
    void rule();

private:
    XvfbServer m_denseScreen;
};

void tst_HighDpi::initTestCase()
{
    m_denseScreen.setDotsPerInch(192);
    QVERIFY2(m_denseScreen.start(), qPrintable(m_denseScreen.errorString()));
}

void tst_HighDpi::rule_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value; a missing name is unset
    QTest::addColumn<QString>("scale");

    // Nothing set: the screen's density decides, whatever the user's automatic setting.
    QTest::newRow("nothing set") << QStringList() << "2";
    QTest::newRow("both empty") << QStringList({ "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=" })
                                << "2";
    QTest::newRow("automatic scaling turned off by the user")
        << QStringList({ "QT_AUTO_SCREEN_SCALE_FACTOR=0" }) << "2";
    // A factor the user set is the whole scale: on top of the density it would be 4.
    QTest::newRow("scale factor") << QStringList({ "QT_SCALE_FACTOR=2" }) << "2";
    // The user's own automatic setting beside a factor is theirs to keep.
    QTest::newRow("scale factor with automatic scaling asked for")
        << QStringList({ "QT_SCALE_FACTOR=2", "QT_AUTO_SCREEN_SCALE_FACTOR=1" }) << "4";
    QTest::newRow("scale factor 1") << QStringList({ "QT_SCALE_FACTOR=1" }) << "1";
    QTest::newRow("screen scale factors")
        << QStringList({ "QT_SCREEN_SCALE_FACTORS=1.5" }) << "1.5";
}

void tst_HighDpi::rule()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, scale);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name :
        { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR" })
        env.remove(QString::fromLatin1(name));
    for (const QString &setting : qAsConst(environment)) {
        const int eq = setting.indexOf(QLatin1Char('='));
        env.insert(setting.left(eq), setting.mid(eq + 1));
    }
    env = m_denseScreen.clientEnvironment(env);

    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.setProgram(QStringLiteral(CF_HIGHDPIPROBE));
    probe.start();
    QVERIFY(probe.waitForFinished(60000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    QCOMPARE(output, QStringLiteral("scale %1\n").arg(scale));
}

QTEST_GUILESS_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
