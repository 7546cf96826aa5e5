#include "shellquote.h"
#include "testprocess.h"

#include <QProcess>
#include <QtTest>

class tst_ShellQuote : public QObject {
    Q_OBJECT

private slots:
    void plainWordsStayAsTheyAre_data();
    void plainWordsStayAsTheyAre();
    void quotedTextReachesTheProgramUnchanged_data();
    void quotedTextReachesTheProgramUnchanged();
    void wordsAsTheShellSplitsThem_data();
    void wordsAsTheShellSplitsThem();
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

void tst_ShellQuote::wordsAsTheShellSplitsThem_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain words, runs of blanks") << "-DA=1   -DB=2\t-Wno-dev";
    QTest::newRow("double quotes keep blanks") << "\"-DGREETING=hello world\" -DX=\"a\"b";
    QTest::newRow("single quotes keep everything") << "'-DA=$(touch pwned)' '\\' '\"'";
    QTest::newRow("backslashes") << "-DA=a\\ b \\'x \"\\\"q\\\\\" \"\\n\"";
    QTest::newRow("quotes joined into one word") << "-D\"A B\"'c d'e";
    QTest::newRow("empty quotes make an empty word") << "a '' \"\" b";
    QTest::newRow("nothing") << "   ";
}

// What the real shell makes of the same text, for text that expands nothing.
void tst_ShellQuote::wordsAsTheShellSplitsThem()
{
    QFETCH(QString, text);

    QTemporaryDir dir;
    const TestProcessResult sh = runTestProcess(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"),
            QStringLiteral("for w in ") + text
                + QStringLiteral("; do printf '%s\\0' \"$w\"; done") },
        dir.path());
    QVERIFY2(sh.succeeded(), sh.err.constData());
    QStringList expected;
    for (const QByteArray &word : sh.out.split('\0'))
        expected << QString::fromUtf8(word);
    expected.removeLast(); // after the last NUL
    QCOMPARE(shellWords(text), expected);
}

QTEST_GUILESS_MAIN(tst_ShellQuote)
#include "tst_shellquote.moc"
