#include "shellquote.h"

#include <QProcess>
#include <QtTest>

class tst_ShellQuote : public QObject {
    Q_OBJECT

private slots:
    void plainWordsStayAsTheyAre_data();
    void plainWordsStayAsTheyAre();
    void quotedTextReachesTheProgramUnchanged_data();
    void quotedTextReachesTheProgramUnchanged();
};

void tst_ShellQuote::plainWordsStayAsTheyAre_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("file name") << "demo.pro";
    QTest::newRow("relative path") << "src/demo.pro";
    QTest::newRow("every plain character") << "ABCXYZabcxyz0189._/+-";
}

void tst_ShellQuote::plainWordsStayAsTheyAre()
{
    QFETCH(QString, text);
    QCOMPARE(shellQuote(text), text);
}

void tst_ShellQuote::quotedTextReachesTheProgramUnchanged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("blank") << "my project.pro"
                           << "'my project.pro'";
    QTest::newRow("single quote") << "it's.pro"
                                  << "'it'\\''s.pro'";
    QTest::newRow("dollar") << "$HOME.pro"
                            << "'$HOME.pro'";
    QTest::newRow("command substitution") << "$(touch x).pro"
                                          << "'$(touch x).pro'";
    QTest::newRow("backquote") << "`id`.pro"
                               << "'`id`.pro'";
    QTest::newRow("semicolon") << "a;rm -rf b.pro"
                               << "'a;rm -rf b.pro'";
    QTest::newRow("double quote and backslash") << "a\"b\\c.pro"
                                                << "'a\"b\\c.pro'";
    QTest::newRow("glob") << "*.pro"
                          << "'*.pro'";
    QTest::newRow("line feed") << "a\nb.pro"
                               << "'a\nb.pro'";
    QTest::newRow("only quotes") << "''"
                                 << "''\\'''\\'''";
    QTest::newRow("non-ASCII") << QString::fromUtf8("d\u00e9mo.pro")
                               << QString::fromUtf8("'d\u00e9mo.pro'");
}

// The real shell must see exactly one word holding the original text.
void tst_ShellQuote::quotedTextReachesTheProgramUnchanged()
{
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(shellQuote(text), quoted);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess sh;
    sh.setWorkingDirectory(dir.path());
    sh.setProgram(QStringLiteral("/bin/sh"));
    sh.setArguments({ QStringLiteral("-c"), QStringLiteral("printf '%s|' ") + shellQuote(text) });
    sh.start();
    QVERIFY(sh.waitForFinished(30000));
    QCOMPARE(sh.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sh.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(sh.readAllStandardOutput()), text + QLatin1Char('|'));
    // Nothing the text names was run or created.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

QTEST_GUILESS_MAIN(tst_ShellQuote)
#include "tst_shellquote.moc"
