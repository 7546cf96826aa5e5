/*
 * Drives GCCLauncher through its public calls and checks the command lines, signals, output and
 * results that come back. Most tests install a fake compiler, and in places a fake strip, in a
 * fresh temporary folder; the fakes act as their settings say and write each run to a record file
 * that the test reads afterwards. Others use the real compiler at GccPath to show that macros and
 * stripping work end to end. The usual order is to set up the launcher, create the signal spies,
 * call compile, wait for the status signal, then deliver posted events so that a surplus signal
 * would be counted too.
 */
#include "faketool.h"
#include "gcclauncher.h"
#include "launchertesthelpers.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using MacroList = QList<QPair<QString, QVariant>>; // set in this order
using Settings = QMap<QString, QString>;
// Lets the list be a test data column, since column values travel through Qt's meta-type system.
// The alias is needed as well: the commas in the full type would split it into several macro
// arguments.
Q_DECLARE_METATYPE(MacroList)

namespace {

// Where a row points the launcher so that its start fails: the program and the working folder,
// given the test's folder and a working fake compiler in it.
struct StartPlace {
    QString program;
    QString workingDir;
};
using StartFailure = StartPlace (*)(const QDir &tmp, const QString &workingGcc);

// The file exists, so setProgramPath is expected to take it; the failure shows only when it is
// run.
StartPlace notExecutable(const QDir &tmp, const QString &)
{
    return { writePlainFile(tmp.filePath(QStringLiteral("plain"))), tmp.path() };
}
// A folder exists just as a program file does, so this too gets past setProgramPath and fails at
// the start.
StartPlace aFolder(const QDir &tmp, const QString &)
{
    return { tmp.path(), tmp.path() };
}
// The program itself works here, which leaves the absent working folder as the one reason for the
// start to fail.
StartPlace workingFolderGone(const QDir &tmp, const QString &workingGcc)
{
    return { workingGcc, tmp.filePath(QStringLiteral("gone")) };
}

} // namespace

// Has to stand outside the unnamed namespace, because the macro specializes a template that
// belongs to the global one.
Q_DECLARE_METATYPE(StartFailure)

static const char GccPath[] = "/usr/bin/gcc";

class TestGCCLauncher : public QObject {
    Q_OBJECT

private slots:
    void init();

    void macroArgument_data();
    void macroArgument();
    void compileCommandLine_data();
    void compileCommandLine();
    void compileChecks_data();
    void compileChecks();
    void sourceListKeepsOneCopy();
    void compileEndsWithOneFinished_data();
    void compileEndsWithOneFinished();
    void endWithoutCompileRaisesNothing();
    void startFailureReports129Once_data();
    void startFailureReports129Once();
    void busyCompileIsRefused_data();
    void busyCompileIsRefused();
    void stringMacroReachesProgramUnchanged_data();
    void stringMacroReachesProgramUnchanged();
    void stripWorksInDirectoryWithSpace();
    void stripFollowsAbsoluteOutput();
    void stripIsJudgedAndLogged_data();
    void stripIsJudgedAndLogged();
    void version_data();
    void version();
    void versionOfTheRealCompiler();
    void versionLeavesCompileOutputUnread();

private:
    // Puts a fake "gcc" with the given settings into the test's folder and returns what
    // FakeTool::install gives, which the tests use as the program path.
    QString installGcc(const Settings &settings = {});

    // Replaced before each test function and each data row, so files and records from one row
    // can't be seen by the next.
    QScopedPointer<QTemporaryDir> tmp;
    // Where the fake compiler logs its runs. A missing file is taken as proof that it was not run.
    QString record;
};

// QTest calls this before each row, but calls the _data functions earlier. Those therefore can't
// use tmp or record, and rows that need a path carry a function or a keyword instead, which the
// test body turns into a path.
void TestGCCLauncher::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    record = tmp->filePath("record");
}

QString TestGCCLauncher::installGcc(const Settings &settings)
{
    Settings all = settings;
    // Inserted after the copy, so this path wins over a "record" entry in the caller's settings.
    all.insert("record", record);
    return FakeTool::install(tmp->path(), "gcc", all);
}

// The type held in the QVariant decides the form: text becomes a quoted C string literal, numbers
// and bools stay bare. The expected values are what the compiler receives as an argument, with no
// shell quoting around them.
void TestGCCLauncher::macroArgument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain string") << "FLATPAK_BUNDLE_NAME" << QVariant("com.example.demo")
                                  << R"(-DFLATPAK_BUNDLE_NAME="com.example.demo")";
    QTest::newRow("empty string") << "N" << QVariant(QString("")) << R"(-DN="")";
    // Text that looks like a number is still text, so it keeps its quotes; the int row below has
    // none.
    QTest::newRow("digits as string") << "N" << QVariant("42") << R"(-DN="42")";
    QTest::newRow("int") << "FLATPAK_BUNDLE_SIZE" << QVariant(12345)
                         << "-DFLATPAK_BUNDLE_SIZE=12345";
    // 5000000000 is above the 32-bit limit of 4294967295, so a conversion through int would show
    // up here.
    QTest::newRow("long long") << "N" << QVariant(qlonglong(5000000000LL)) << "-DN=5000000000";
    QTest::newRow("negative") << "N" << QVariant(-7) << "-DN=-7";
    // C has no built-in word "true" before C23 without stdbool.h, whereas 1 works in any
    // expression and in #if.
    QTest::newRow("bool true") << "N" << QVariant(true) << "-DN=1";
    QTest::newRow("char") << "N" << QVariant(QChar('x')) << R"(-DN="x")";
    QTest::newRow("double quote") << "N" << QVariant(R"(a"b)") << R"(-DN="a\"b")";
    QTest::newRow("backslash") << "N" << QVariant(R"(a\b)") << R"(-DN="a\\b")";
    // The value holds a real line feed, while the raw string on the right holds a backslash and
    // the letter n.
    QTest::newRow("newline") << "N" << QVariant("a\nb") << R"(-DN="a\nb")";
    QTest::newRow("tab") << "N" << QVariant("a\tb") << R"(-DN="a\tb")";
    // The literal is split because a hex escape takes in all hex digits after it: "\x01ab" would
    // be one escape. The expected text uses octal, which stops after three digits, so the compiler
    // reads byte 1 followed by "ab".
    QTest::newRow("control before hex digits") << "N"
                                               << QVariant("\x01"
                                                           "ab")
                                               << R"(-DN="\001ab")";
    // Unlike newline and tab, a carriage return is expected in octal: 13 is 015.
    QTest::newRow("carriage return") << "N" << QVariant("a\rb") << R"(-DN="a\015b")";
    // Byte 0x7f is 127, or 1*64 + 7*8 + 7, hence 177 in octal.
    QTest::newRow("delete") << "N" << QVariant("\x7f") << R"(-DN="\177")";
    // Text outside ASCII goes out as its UTF-8 bytes: é is C3 A9, which is 303 and 251 in octal.
    QTest::newRow("utf-8") << "N" << QVariant(QString::fromUtf8("é")) << R"(-DN="\303\251")";
    // The value is two question marks and a slash, the trigraph for a backslash. Left whole before
    // the closing quote, it would escape that quote when trigraphs are on; the backslash between
    // the question marks breaks it up.
    QTest::newRow("trigraph") << "N" << QVariant("?\?/") << R"(-DN="?\?/")";
    // Each quote inside the value is escaped, so the whole text stays one string literal and none
    // of it is compiled as code.
    QTest::newRow("injection") << "N" << QVariant(R"(x"; int evil; char *y = ")")
                               << R"(-DN="x\"; int evil; char *y = \"")";
}

void TestGCCLauncher::macroArgument()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(GCCLauncher::macroArgument(name, value), expected);
}

// The expected lists fix the order of the arguments: optimization level, output, macros, extra
// arguments, sources. They leave out the program name.
void TestGCCLauncher::compileCommandLine_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<MacroList>("macros");
    QTest::addColumn<QStringList>("extraArgs");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("expected");

    // The macros are set with the header size second, yet it is expected last, because the command
    // line follows the names and not the order of the calls.
    QTest::newRow("installer stub")
        << 2
        << MacroList { { "FLATPAK_BUNDLE_NAME", QString("com.example.demo") },
               { "INSTALLER_HEADER_SIZE", 6789 }, { "FLATPAK_BUNDLE_SIZE", qlonglong(12345) } }
        << QStringList {} << QStringList { "header.c" } << "header"
        << QStringList { "-O2", "-oheader", R"(-DFLATPAK_BUNDLE_NAME="com.example.demo")",
               "-DFLATPAK_BUNDLE_SIZE=12345", "-DINSTALLER_HEADER_SIZE=6789", "header.c" };
    // Sorting is by character code, so "B" comes before "a". Setting "b" to 1 and later to 4
    // leaves a single -Db=4.
    QTest::newRow("macros sorted, last value kept")
        << 2 << MacroList { { "b", 1 }, { "B", 2 }, { "a", 3 }, { "b", 4 } } << QStringList {}
        << QStringList { "x.c" } << "x"
        << QStringList { "-O2", "-ox", "-DB=2", "-Da=3", "-Db=4", "x.c" };
    QTest::newRow("bool macro") << 2 << MacroList { { "FLAG", true } } << QStringList {}
                                << QStringList { "x.c" } << "x"
                                << QStringList { "-O2", "-ox", "-DFLAG=1", "x.c" };
    // The output path holds a space but stays one argument without quotes, since the arguments are
    // passed as a list and not as a line to be split.
    QTest::newRow("extra arguments before sources")
        << 2 << MacroList { { "M", 1 } } << QStringList { "-Wall", "-static" }
        << QStringList { "a.c", "b.c" } << "out dir/prog"
        << QStringList { "-O2", "-oout dir/prog", "-DM=1", "-Wall", "-static", "a.c", "b.c" };
    QTest::newRow("level 0") << 0 << MacroList {} << QStringList {} << QStringList { "x.c" } << "x"
                             << QStringList { "-O0", "-ox", "x.c" };
    QTest::newRow("level 1") << 1 << MacroList {} << QStringList {} << QStringList { "x.c" } << "x"
                             << QStringList { "-O1", "-ox", "x.c" };
    QTest::newRow("level 3") << 3 << MacroList {} << QStringList {} << QStringList { "x.c" } << "x"
                             << QStringList { "-O3", "-ox", "x.c" };
    // Levels 0 to 3 map to their own digit and 4 maps to -Os. Other values, tested with 5 and -1,
    // fall back to a plain -O and are not rejected.
    QTest::newRow("level 4 is size") << 4 << MacroList {} << QStringList {} << QStringList { "x.c" }
                                     << "x" << QStringList { "-Os", "-ox", "x.c" };
    QTest::newRow("level 5 is bare") << 5 << MacroList {} << QStringList {} << QStringList { "x.c" }
                                     << "x" << QStringList { "-O", "-ox", "x.c" };
    QTest::newRow("level -1 is bare")
        << -1 << MacroList {} << QStringList {} << QStringList { "x.c" } << "x"
        << QStringList { "-O", "-ox", "x.c" };
}

void TestGCCLauncher::compileCommandLine()
{
    QFETCH(int, level);
    QFETCH(MacroList, macros);
    QFETCH(QStringList, extraArgs);
    QFETCH(QStringList, sources);
    QFETCH(QString, output);
    QFETCH(QStringList, expected);

    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(installGcc()));
    launcher.setWorkingDir(tmp->path());
    launcher.setOptimizationLevel(level);
    // Set one by one in row order, so a repeated name really is overwritten by the later call.
    for (const auto &macro : macros)
        launcher.setMacro(macro.first, macro.second);
    launcher.setArguments(extraArgs);
    launcher.setSourceFiles(sources);
    // SIGNAL() is compared as text at run time. The signature must match the declaration exactly,
    // scope included; renaming the enum would break this spy without a compile error.
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    QVERIFY(launcher.compile(output));
    QCOMPARE(status.count(), 0); // no Running from the compiler launcher
    // The count was still zero just before, and the event loop has not run since, so the signal
    // can't have slipped by before this wait starts.
    QVERIFY(status.wait(ChildTimeoutMs));

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).args, expected);
    QCOMPARE(runs.at(0).cwd, tmp->path());
    QCOMPARE(launcher.arguments(), extraArgs); // compile does not store its command line
}

// Both a program and at least one source are needed. With neither, one error is still expected and
// not two.
void TestGCCLauncher::compileChecks_data()
{
    QTest::addColumn<bool>("program");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<bool>("result");

    QTest::newRow("program and sources") << true << QStringList { "a.c" } << true;
    QTest::newRow("no program") << false << QStringList { "a.c" } << false;
    QTest::newRow("no sources") << true << QStringList {} << false;
    QTest::newRow("neither") << false << QStringList {} << false;
}

void TestGCCLauncher::compileChecks()
{
    QFETCH(bool, program);
    QFETCH(QStringList, sources);
    QFETCH(bool, result);

    GCCLauncher launcher;
    // Installed in every row, even where the launcher is not pointed at it, so that an unwanted
    // run would leave a record.
    const QString gcc = installGcc();
    // A refused path leaves the program empty, as with a missing compiler.
    QCOMPARE(launcher.setProgramPath(program ? gcc : tmp->filePath("no-gcc")), program);
    launcher.setSourceFiles(sources);
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcherError(GCCLauncher::ErrorCode)));

    QCOMPARE(launcher.compile("out"), result);
    if (result) {
        QCOMPARE(error.count(), 0);
        QVERIFY(status.wait(ChildTimeoutMs));
        QCOMPARE(FakeTool::runs(record).size(), 1);
    } else {
        // Counted straight after the call: a refusal is raised inside compile itself, unlike a
        // failed start, which arrives later.
        QCOMPARE(error.count(), 1);
        QCOMPARE(error.at(0).at(0).value<GCCLauncher::ErrorCode>(), GCCLauncher::NoProgramOrSource);
        // Gives a queued signal the chance to arrive; without this, a zero count could just mean
        // that it was still pending.
        deliverPostedEvents();
        QCOMPARE(status.count(), 0);
        QVERIFY(!QFile::exists(record));
    }
}

void TestGCCLauncher::sourceListKeepsOneCopy()
{
    GCCLauncher launcher;
    launcher.addSourceFile("a.c");
    launcher.addSourceFile("b.c");
    launcher.addSourceFile("a.c");
    // The extra parentheses keep the comma inside the braces from being read as another macro
    // argument.
    QCOMPARE(launcher.sourceFiles(), (QStringList { "a.c", "b.c" }));

    // Only addSourceFile drops a repeated name. setSourceFiles stores the list as given, which is
    // why the removal below finds two copies and returns 2.
    launcher.setSourceFiles({ "a.c", "b.c", "a.c" });
    QCOMPARE(launcher.removeSourceFile("a.c"), 2);
    QCOMPARE(launcher.sourceFiles(), QStringList { "b.c" });
    QCOMPARE(launcher.removeSourceFile("a.c"), 0);
}

// The compiler runs in all of these rows, whether it succeeds, exits with 1 or is ended by a
// signal.
void TestGCCLauncher::compileEndsWithOneFinished_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("succeeded");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("good") << Settings {} << true << QByteArray();
    // The setting holds a backslash and an n, which the fake tool is expected to print as a line
    // feed; the expected bytes hold the real one.
    QTest::newRow("syntax error") << Settings { { "exit", "1" },
        { "stderr", "a.c:1: error: expected ';'\\n" } }
                                  << false << QByteArray("a.c:1: error: expected ';'\n");
    QTest::newRow("crash") << Settings { { "signal", "6" } } << false << QByteArray();
}

// A compiler that ran and failed is not a launcherError. The caller gets Finished once, as after a
// success, and has to ask succeeded() for the verdict and readOutput() for the messages.
void TestGCCLauncher::compileEndsWithOneFinished()
{
    QFETCH(Settings, settings);
    QFETCH(bool, succeeded);
    QFETCH(QByteArray, output);

    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(installGcc(settings)));
    launcher.setSourceFiles({ "a.c" });
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcherError(GCCLauncher::ErrorCode)));

    QVERIFY(launcher.compile("a"));
    QVERIFY(status.wait(ChildTimeoutMs));
    // A second Finished, say one for the error and one for the end, could still be queued when the
    // wait returns at the first.
    deliverPostedEvents();
    QCOMPARE(status.count(), 1);
    QCOMPARE(
        status.at(0).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Finished);
    QCOMPARE(error.count(), 0);
    QCOMPARE(launcher.succeeded(), succeeded);
    QCOMPARE(launcher.readOutput(), output);
}

// launch comes from outside the compile path. Finished belongs to a compilation, so running the
// program this way must not raise it.
void TestGCCLauncher::endWithoutCompileRaisesNothing()
{
    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(installGcc()));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.launch(true));
    deliverPostedEvents();
    QCOMPARE(status.count(), 0);
}

void TestGCCLauncher::startFailureReports129Once_data()
{
    // Holds a function because the temporary folder of the row does not exist yet when the rows
    // are built.
    QTest::addColumn<StartFailure>("place");
    // The cast gives the row the pointer type that the column was declared with; the bare function
    // name would be deduced as a function type.
    QTest::newRow("not executable") << StartFailure(notExecutable);
    QTest::newRow("directory") << StartFailure(aFolder);
    QTest::newRow("missing working dir") << StartFailure(workingFolderGone);
}

// A compiler that can't be started must give one launcherError and no Finished. Code that waits
// for the end of a compilation therefore has to listen to both signals.
void TestGCCLauncher::startFailureReports129Once()
{
    QFETCH(StartFailure, place);

    GCCLauncher launcher;
    const StartPlace where = place(QDir(tmp->path()), installGcc());
    QVERIFY(launcher.setProgramPath(where.program));
    launcher.setSourceFiles({ "a.c" });
    launcher.setWorkingDir(where.workingDir);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcherError(GCCLauncher::ErrorCode)));

    // True means only that the checks passed and a start was attempted; it says nothing about
    // whether the program came up.
    QVERIFY(launcher.compile("a"));
    QCOMPARE(error.count(), 0); // the failure arrives after the call has returned
    QVERIFY(error.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(error.count(), 1);
    // The same code as for a missing program or source, so a caller can't tell the two apart by
    // the code alone.
    QCOMPARE(error.at(0).at(0).value<GCCLauncher::ErrorCode>(), GCCLauncher::NoProgramOrSource);
    QCOMPARE(status.count(), 0);

    // The compiling flag is cleared: a later run of the base raises no Finished here.
    QVERIFY(launcher.setProgramPath(installGcc()));
    launcher.setWorkingDir(tmp->path());
    QVERIFY(launcher.launch(true));
    deliverPostedEvents();
    QCOMPARE(status.count(), 0);
    QCOMPARE(error.count(), 1);
}

void TestGCCLauncher::busyCompileIsRefused_data()
{
    QTest::addColumn<bool>("duringStrip"); // else while gcc itself runs
    QTest::newRow("gcc running") << false;
    QTest::newRow("strip running") << true;
}

// A compilation counts as busy until strip is through as well, so the second compile must be
// refused in both phases.
void TestGCCLauncher::busyCompileIsRefused()
{
    QFETCH(bool, duringStrip);

    const QString stripRecord = tmp->filePath("strip-record");
    // Only the tool under test is given the long sleep. In the strip row the compiler ends at
    // once, or strip would not be reached.
    const QString gcc
        = installGcc(duringStrip ? Settings {} : Settings { { "sleep-ms", "600000" } });
    // Has a record of its own, so the runs of the two tools can be told apart.
    const QString strip = FakeTool::install(tmp->path(), "strip",
        { { "record", stripRecord }, { "sleep-ms", duringStrip ? "600000" : "0" } });
    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(gcc));
    launcher.setSourceFiles({ "a.c" });
    launcher.setWorkingDir(tmp->path());
    launcher.setStripProgram(strip);
    launcher.setStripOutput(duringStrip);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcherError(GCCLauncher::ErrorCode)));
    QVERIFY(launcher.compile("first"));
    // The record file shows that the tool is up. The check also keeps the event loop turning,
    // which the launcher needs in the strip row to notice the end of gcc and go on to strip.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(duringStrip ? stripRecord : record), ChildTimeoutMs);

    // Refused at once: the running compilation is neither waited for nor ended, and no
    // Finished reaches the caller inside the call.
    QVERIFY(!launcher.compile("second"));
    QCOMPARE(status.count(), 0);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.at(0).at(0).value<GCCLauncher::ErrorCode>(), GCCLauncher::ProgramBusy);
    deliverPostedEvents();
    // In the strip row this also shows that the end of gcc alone is not announced as Finished.
    QCOMPARE(status.count(), 0);
    QCOMPARE(FakeTool::runs(record).size(), 1);
    // Index 0 is the optimization level and index 1 the output, so this is the first request and
    // not the refused one.
    QCOMPARE(FakeTool::runs(record).at(0).args.at(1), QStringLiteral("-ofirst"));
}

void TestGCCLauncher::stringMacroReachesProgramUnchanged_data()
{
    QTest::addColumn<QString>("value");

    QTest::newRow("plain") << "com.example.demo";
    QTest::newRow("quote, backslash, newline") << "a\"b\\c\nd";
    QTest::newRow("ends with backslash") << "tail\\";
    QTest::newRow("code injection") << "x\"); return 3; } int f(void) { return puts(\"";
    // Split after each hex escape, since "beef" and "F" are hex digits and would otherwise become
    // part of it.
    QTest::newRow("tab and control before hex") << "\t\x01"
                                                   "beef\x1f"
                                                   "F";
    // The trigraphs for a backslash, a hash and an opening bracket. The escapes here only keep
    // this source from forming them; the value has plain question marks.
    QTest::newRow("trigraphs") << "?\?/?\?=?\?(";
    QTest::newRow("utf-8") << QString::fromUtf8("Grüße 🚀");
    QTest::newRow("percent and comment") << "%s %n /* // */";
}

// Compiles a small program with the value as a macro, runs it and compares what it prints byte for
// byte. The compiler itself thus judges the escaping that macroArgument checks as text.
void TestGCCLauncher::stringMacroReachesProgramUnchanged()
{
    QFETCH(QString, value);
    // The real compiler is required: without it the test fails and is not skipped.
    QVERIFY(QFileInfo::exists(GccPath));

    // Writes by length and not with a format, so percent signs come out as they are. sizeof counts
    // the closing zero byte, hence the minus one: "abc" gives 4 - 1 = 3.
    QVERIFY(writeFile(tmp->filePath("printer.c"),
        "#include <stdio.h>\n"
        "int main(void)\n{\n"
        "    fwrite(FLATPAK_BUNDLE_NAME, 1, sizeof(FLATPAK_BUNDLE_NAME) - 1, stdout);\n"
        "    return 0;\n}\n"));

    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(GccPath));
    launcher.setWorkingDir(tmp->path());
    launcher.setSourceFiles({ "printer.c" });
    launcher.setMacro("FLATPAK_BUNDLE_NAME", value);
    // Strict C99 mode also makes GCC replace trigraphs, which its default GNU mode does not; the
    // trigraph row depends on it.
    launcher.setArguments({ "-std=c99" }); // extra arguments do not disturb the macros
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.compile("printer"));
    QVERIFY(status.wait(ChildTimeoutMs));
    QVERIFY2(launcher.succeeded(), launcher.readOutput().constData());

    QProcess printer;
    printer.start(tmp->filePath("printer"), QStringList());
    QVERIFY(printer.waitForFinished(ChildTimeoutMs));
    QCOMPARE(printer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(printer.exitCode(), 0);
    QCOMPARE(printer.readAllStandardOutput(), value.toUtf8());
}

// True when the ELF file still carries its symbol table.
static bool hasSymbolTable(const QString &path)
{
    // Section names are stored as plain text in the file, and strip removes this one along with
    // the table. It is a plain search, so a test program must not contain the text itself.
    return readFile(path).contains(".symtab");
}

// Builds the same program twice with one launcher, first unstripped to get a size and symbol table
// to compare with, then stripped.
void TestGCCLauncher::stripWorksInDirectoryWithSpace()
{
    const QString work = tmp->filePath("build path with space");
    QVERIFY(QDir().mkpath(work));
    QVERIFY(writeFile(
        work + "/hello.c", "#include <stdio.h>\nint main(void) { puts(\"hello\"); return 0; }\n"));

    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(GccPath));
    launcher.setWorkingDir(work);
    launcher.setSourceFiles({ "hello.c" });
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    QVERIFY(launcher.compile("hello"));
    QVERIFY(status.wait(ChildTimeoutMs));
    QVERIFY(launcher.succeeded());
    const qint64 unstrippedSize = QFileInfo(work + "/hello").size();
    QVERIFY(hasSymbolTable(work + "/hello"));

    launcher.setStripOutput(true);
    QVERIFY(launcher.compile("hello"));
    QVERIFY(status.wait(ChildTimeoutMs));
    // One Finished for each compile: the strip step adds none of its own.
    QCOMPARE(status.count(), 2);
    QVERIFY(launcher.succeeded());
    // Finished comes after strip has done its work.
    QVERIFY(!hasSymbolTable(work + "/hello"));
    QVERIFY(QFileInfo(work + "/hello").size() < unstrippedSize);

    // Smaller is not enough; the stripped file has to run and print the same text.
    QProcess hello;
    hello.start(work + "/hello", QStringList());
    QVERIFY(hello.waitForFinished(ChildTimeoutMs));
    QCOMPARE(hello.exitStatus(), QProcess::NormalExit);
    QCOMPARE(hello.exitCode(), 0);
    QCOMPARE(hello.readAllStandardOutput(), QByteArray("hello\n"));
}

// The output lies outside the working folder, so strip must use an absolute path as it stands and
// not look for it below the working folder.
void TestGCCLauncher::stripFollowsAbsoluteOutput()
{
    const QString work = tmp->filePath("work");
    const QString outDir = tmp->filePath("out dir");
    QVERIFY(QDir().mkpath(work));
    QVERIFY(QDir().mkpath(outDir));
    QVERIFY(writeFile(work + "/hello.c", "int main(void) { return 0; }\n"));

    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(GccPath));
    launcher.setWorkingDir(work);
    launcher.setSourceFiles({ "hello.c" });
    launcher.setStripOutput(true);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.compile(outDir + "/hello"));
    QVERIFY(status.wait(ChildTimeoutMs));
    QVERIFY(launcher.succeeded());
    QVERIFY(QFileInfo::exists(outDir + "/hello"));
    QVERIFY(!hasSymbolTable(outDir + "/hello"));
}

void TestGCCLauncher::stripIsJudgedAndLogged_data()
{
    QTest::addColumn<Settings>("gccSettings");
    // A keyword, because the folder that the real path depends on is only created after the rows
    // are built.
    QTest::addColumn<QString>("strip"); // "fake" or "missing"
    QTest::addColumn<Settings>("stripSettings");
    QTest::addColumn<bool>("stripRuns");
    QTest::addColumn<bool>("succeeded");
    // Looked for within the log and not compared whole, so an empty value accepts any log.
    QTest::addColumn<QByteArray>("output");

    // Both tools write to one log, the compiler's text first and strip's directly after it.
    QTest::newRow("strip succeeds") << Settings { { "stderr", "a.c: warning\\n" } } << "fake"
                                    << Settings { { "stdout", "stripped\\n" } } << true << true
                                    << QByteArray("a.c: warning\nstripped\n");
    QTest::newRow("strip fails") << Settings {} << "fake"
                                 << Settings { { "exit", "1" },
                                        { "stderr",
                                            "strip: header: file format not recognized\\n" } }
                                 << true << false
                                 << QByteArray("strip: header: file format not recognized\n");
    QTest::newRow("strip crashes") << Settings {} << "fake" << Settings { { "signal", "11" } }
                                   << true << false << QByteArray();
    // Differs from a compiler that can't be started: compile still ends with Finished and no
    // launcherError, and the reason is in the log.
    QTest::newRow("strip missing") << Settings {} << "missing" << Settings {} << false << false
                                   << QByteArray("could not be started");
    // After a failed compile strip must be left out, so its record stays empty.
    QTest::newRow("gcc fails, nothing to strip")
        << Settings { { "exit", "1" }, { "stderr", "a.c:1: error\\n" } } << "fake" << Settings {}
        << false << false << QByteArray("a.c:1: error\n");
}

void TestGCCLauncher::stripIsJudgedAndLogged()
{
    QFETCH(Settings, gccSettings);
    QFETCH(QString, strip);
    QFETCH(Settings, stripSettings);
    QFETCH(bool, stripRuns);
    QFETCH(bool, succeeded);
    QFETCH(QByteArray, output);

    const QString stripRecord = tmp->filePath("strip-record");
    // QFETCH made a local copy, so adding the path does not alter the row's data.
    stripSettings.insert("record", stripRecord);
    const QString stripPath = strip == QLatin1String("fake")
        ? FakeTool::install(tmp->path(), "strip", stripSettings)
        : tmp->filePath("no-such-strip");
    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(installGcc(gccSettings)));
    launcher.setSourceFiles({ "a.c" });
    launcher.setWorkingDir(tmp->path());
    launcher.setStripProgram(stripPath);
    launcher.setStripOutput(true);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcherError(GCCLauncher::ErrorCode)));

    QVERIFY(launcher.compile("a"));
    QVERIFY(status.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(status.count(), 1);
    QCOMPARE(error.count(), 0);
    QCOMPARE(launcher.succeeded(), succeeded);
    const QByteArray log = launcher.readOutput();
    QVERIFY2(log.contains(output), log.constData());
    const QList<FakeTool::Run> recorded = FakeTool::runs(stripRecord);
    // For a strip that did not run there is no record file, and runs() has to give an empty list
    // for it.
    QCOMPARE(recorded.size(), stripRuns ? 1 : 0);
    if (stripRuns)
        QCOMPARE(recorded.at(0).args, QStringList { tmp->filePath("a") });
}

void TestGCCLauncher::version_data()
{
    QTest::addColumn<bool>("installed"); // a fake compiler with these settings; else none set
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("expected");

    // Three numbers could be mistaken for the version: 12.2.0-14 in the brackets, 12.2.0 at the
    // end and 2022 on the second line. Only the last word of the first line counts.
    QTest::newRow("first line, last word")
        << true
        << Settings { { "stdout", "gcc (Debian 12.2.0-14) 12.2.0\\nCopyright (C) 2022\\n" } }
        << "12.2.0";
    QTest::newRow("version on stderr") << true << Settings { { "stderr", "tool 3.1\\n" } } << "3.1";
    // The text has a usable version, but the exit code makes it void; the crash row does the same
    // with a signal.
    QTest::newRow("non-zero exit")
        << true << Settings { { "stdout", "gcc 1.0\\n" }, { "exit", "1" } } << "";
    QTest::newRow("crash") << true << Settings { { "stdout", "gcc 1.0\\n" }, { "signal", "9" } }
                           << "";
    QTest::newRow("no output") << true << Settings {} << "";
    QTest::newRow("no program") << false << Settings {} << "";
}

void TestGCCLauncher::version()
{
    QFETCH(bool, installed);
    QFETCH(Settings, settings);
    QFETCH(QString, expected);

    GCCLauncher launcher;
    if (installed)
        QVERIFY(launcher.setProgramPath(installGcc(settings)));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    // The result is there when the call returns, so no wait is needed. The lookup must also stay
    // silent towards code that listens for the end of a compilation.
    QCOMPARE(launcher.version(), expected);
    if (installed)
        QCOMPARE(FakeTool::runs(record).constFirst().args, QStringList { "--version" });
    deliverPostedEvents();
    QCOMPARE(status.count(), 0);
}

void TestGCCLauncher::versionOfTheRealCompiler()
{
    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(GccPath));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    const QString version = launcher.version();
    // Anchored at both ends: "12.2.0" and "9.4" pass, while "12" alone or "12.2.0-14" does not.
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^\d+\.\d+(\.\d+)?$)")).match(version).hasMatch(),
        qPrintable(version));
    deliverPostedEvents();
    QCOMPARE(status.count(), 0);
}

// A version lookup between a compilation and the reading of its messages must neither use them up
// nor add its own text to them.
void TestGCCLauncher::versionLeavesCompileOutputUnread()
{
    const QString gcc = installGcc({ { "stderr", "warning: unused\\n" } });
    GCCLauncher launcher;
    QVERIFY(launcher.setProgramPath(gcc));
    launcher.setSourceFiles({ "a.c" });
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.compile("a"));
    QVERIFY(status.wait(ChildTimeoutMs));

    // Changed only after the compilation has ended, so the same program file now answers as a
    // version query would.
    FakeTool::configure(gcc, { { "stdout", "gcc 9.9\\n" } });
    QCOMPARE(launcher.version(), QStringLiteral("9.9"));
    QCOMPARE(launcher.readOutput(), QByteArray("warning: unused\n"));
}

// Runs without a GUI, so no display is needed, but still creates the application object whose
// event loop the waits depend on.
QTEST_GUILESS_MAIN(TestGCCLauncher)
#include "tst_gcclauncher.moc"
