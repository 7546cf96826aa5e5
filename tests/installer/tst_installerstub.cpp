// The installer stub, compiled by gcc from the carried template the way the build compiles it,
// joined with a bundle and run against stand-ins for flatpak and xmessage.
#include "faketool.h"
#include "gcclauncher.h"
#include "hostilesupport.h"
#include "installerstubcompile.h"
#include "installertemplate.h"
#include "payloadjoiner.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testsetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVersionNumber>
#include <QtTest>

#include <gnu/libc-version.h>

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Several expected outputs below spell this ID out, such as "com.example.Demo: intact", so they
// have to change together with it.
const QString kAppId = QStringLiteral("com.example.Demo");
// The commit a row's build exported, as the stub compares it with flatpak info's answer.
const QString kBuiltCommit = QStringLiteral("0123456789abcdef").repeated(4);
// One arg() call fills both places of %1, as QString::arg() replaces every occurrence of the
// marker. The text is compared with the stub's message character by character, including the space
// before the second line break.
const QString kInstalledText = QStringLiteral(
    "Installation succeeded.\n\nThe package %1 has been installed. Use command \n\tflatpak run %1 "
    "\nto start the application.");
const QString kFailedText = QStringLiteral("Critical Error\n\nFailed to install bundle file.");
const QString kDamagedText
    = QStringLiteral("Critical Error\n\nThe installer file is damaged or incomplete, aborting.");

// The application ID as the build passes it: a C string literal.
QString cStringLiteral(const QString &text)
{
    // For example, the text a"b\c becomes "a\"b\\c" with the outer quotes included, so a macro
    // defined with -D expands to a string literal. Without the backslashes a quote in the text
    // would end the literal early.
    QString literal = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            literal += QLatin1Char('\\');
        literal += c;
    }
    return literal + QLatin1Char('"');
}

// The exit code and standard error of a run, for failure messages.
QString outcome(const TestProcessResult &run)
{
    // The standard error goes in with the last arg() call, so a % sign followed by a digit in it
    // is not taken for a place to fill.
    return QStringLiteral("exit code %1, standard error: %2")
        .arg(run.exitCode)
        .arg(QString::fromLocal8Bit(run.err));
}

// Gives a digest from a program that shares no code with the stub, so that the two can be held
// against each other. The result is a null string when sha256sum did not end normally with code 0;
// the tests that use it directly therefore check for 64 characters first.
QString sha256sum(const QString &file)
{
    const TestProcessResult run
        = runTestProcess(QStringLiteral("sha256sum"), { file }, QDir::rootPath());
    if (run.exitStatus != QProcess::NormalExit || run.exitCode != 0)
        return QString();
    // A name with a backslash makes sha256sum start its line with one.
    const QByteArray line = run.out;
    // The line starts with the 64 hex digits of the 32-byte digest, followed by the file name,
    // which is cut off here. With the leading backslash the digits start at index 1 instead of 0.
    return QString::fromLatin1(line.mid(line.startsWith('\\') ? 1 : 0, 64));
}

// Removes a rig's folder, making its folders writable first: a row that ended early may have
// left one read-only. True when nothing is left.
bool removeRigFolder(const QString &root)
{
    // NoSymLinks keeps the walk on the rig's own folders. Changing permissions follows a link, so
    // a link planted by a row would otherwise have the mode of its target changed.
    QDirIterator folders(root, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (folders.hasNext()) {
        const QString folder = folders.next();
        QFile::setPermissions(folder,
            QFile::permissions(folder) | QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QDir(root).removeRecursively();
    // The answer comes from looking again, so a folder that was not there to begin with counts as
    // removed. The constructor of StubRig depends on that for the first rig of the process.
    return !QFileInfo::exists(root);
}

// The rig's folder, the same for every rig of this process (there is one at a time): the
// stand-ins' paths compiled into a stub are then the same from row to row, so that the rows of
// a test that build the same stub compile it once (compiledStubs()).
QString rigRoot()
{
    // Created on the first call and removed when the process ends. If it cannot be created, the
    // null string returned here makes every rig invalid, which the tests check before anything
    // else.
    static const QTemporaryDir base;
    return base.isValid() ? base.path() + QStringLiteral("/rig") : QString();
}

// Stubs compiled so far, by compiler and first-pass arguments: gcc gives the same bytes for the
// same source and arguments.
QHash<QString, QByteArray> &compiledStubs()
{
    // Handed out by reference, as compileStub() both looks stubs up and adds them. The entries
    // last for the whole process, which is sound only while the template and the compilers stay
    // the same during a run.
    static QHash<QString, QByteArray> stubs;
    return stubs;
}

// Everything one run of a stub needs, in a fresh folder (rigRoot()): the build's working
// directory, the stand-ins, the directory the stub is run from and $TMPDIR.
class StubRig {
public:
    // What compileStub() builds into the stub: the payload's real digest, no digest at all, 64
    // zeros (well formed, but the digest of something else), or the first 40 digits of the real
    // one (too short). Data tables carry these values as int and the test casts them back.
    enum Checksum { CorrectChecksum, NoChecksum, WrongChecksum, MalformedChecksum };

    // Starts from an emptied folder, so nothing a former row left can affect this one. Two rigs
    // alive at once would share rigRoot(), and the second would delete the files of the first.
    StubRig()
        : m_root(rigRoot())
        , m_valid(!m_root.isEmpty() && removeRigFolder(m_root) && QDir().mkpath(m_root))
    {
        if (!isValid())
            return;
        for (const char *dir : { "build", "tools", "run", "tmp", "bin" })
            QDir(m_root).mkpath(QString::fromLatin1(dir));
        xmessage = FakeTool::install(path("tools"), QStringLiteral("xmessage"),
            { { QStringLiteral("record"), xmessageRecord() } });
    }

    ~StubRig()
    {
        if (m_valid)
            removeRigFolder(m_root);
    }
    StubRig(const StubRig &) = delete;
    StubRig &operator=(const StubRig &) = delete;

    bool isValid() const { return m_valid; }
    QString path(const char *name) const { return m_root + QLatin1Char('/') + QLatin1String(name); }
    QString runDir() const { return path("run"); }
    QString tmpDir() const { return path("tmp"); }
    QString installer() const { return path("bin/demo-installer"); }
    QString flatpakRecord() const { return path("tools/flatpak.record"); }
    QString xmessageRecord() const { return path("tools/xmessage.record"); }
    // Holds for IDs without a slash only: the stub replaces each slash by an underscore, which
    // this function does not do. slashInAppIdKeepsCopyInPlace() therefore spells the name out.
    QString copyName() const { return QStringLiteral(".fpinstaller_") + appId; }

    // flatpak as the fake program, ending as its settings say (exit=N, signal=N).
    void useFakeFlatpak(const QString &setting = QString())
    {
        QMap<QString, QString> settings { { QStringLiteral("record"), flatpakRecord() } };
        // "exit=42" is split into the key "exit" and the value "42". A setting without a key in
        // front of the equals sign, and so the empty default, adds nothing beyond the record file.
        const int eq = setting.indexOf(QLatin1Char('='));
        if (eq > 0)
            settings.insert(setting.left(eq), setting.mid(eq + 1));
        flatpak = FakeTool::install(path("tools"), QStringLiteral("flatpak"), settings);
    }

    // flatpak as a script that keeps its working directory, its arguments, the modes of the
    // copy and of its directory, and runs the given commands with the copy as "$last".
    void useScriptFlatpak(const QString &commands)
    {
        flatpak = path("tools/flatpak.sh");
        // The empty loop leaves the last argument in $last, which is the copy in an install call.
        // The capture files are opened with > and so hold the latest call only. There is no "set
        // -e", so a stat that fails, as it does for the ref at the end of an info call, does not
        // stop what follows. The script's exit code, which the stub sees as flatpak's, is that of
        // the last of the given commands.
        const QString script = QStringLiteral("#!/bin/sh\n"
                                              "here=$(dirname \"$0\")\n"
                                              "for last in \"$@\"; do :; done\n"
                                              "pwd > \"$here/flatpak.cwd\"\n"
                                              "printf '%s\\n' \"$@\" > \"$here/flatpak.args\"\n"
                                              "stat -c %a -- \"$last\" > \"$here/flatpak.mode\"\n"
                                              "stat -c %a -- \"$(dirname -- \"$last\")\" > "
                                              "\"$here/flatpak.dirmode\"\n")
            + commands + QLatin1Char('\n');
        writeFile(flatpak, script.toUtf8());
        QFile::setPermissions(flatpak, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // trimmed() drops the newline that the shell commands write at the end, so a single value
    // compares directly and a list can be split at line breaks without an empty last item. Where
    // white space at the ends matters, read the file with readFile() instead.
    QString captured(const char *what) const
    {
        return QString::fromUtf8(readFile(path("tools/flatpak.") + QLatin1String(what))).trimmed();
    }

    // The stub's compiler arguments as the build makes them (InstallerStubCompile), less the
    // values a row leaves out, then the stand-ins' paths and strict warnings.
    QStringList compilerArguments(
        qint64 payloadSize, const QString &checksum, qint64 headerSize) const
    {
        // All values are filled in first and configured the way the build does it; what a row
        // leaves out is removed from the result afterwards. A first pass gives -1 for headerSize,
        // a second one the length measured after the first.
        InstallerStubCompile::Values values;
        values.compiler = compiler;
        values.appId = appId;
        values.ref = QStringLiteral("app/%1/x86_64/master").arg(appId);
        values.commit = commit;
        values.sha256 = checksum;
        values.bundleSize = payloadSize;
        // A userScope of -1 gives false here as well, but then the macro is removed below, so that
        // "built for all users" and "built without a scope" are different stubs.
        values.userInstall = userScope == 1;
        values.headerSize = headerSize;
        values.keyFingerprint = keyFingerprint;
        values.keyUserId = keyUserId;
        GCCLauncher gcc;
        InstallerStubCompile::configure(&gcc, values);
        // The ref goes together with the commit, so a rig without a commit builds a stub that
        // knows neither and has nothing to ask flatpak info for.
        if (commit.isEmpty()) {
            gcc.removeMacro(QStringLiteral("FLATPAK_BUNDLE_COMMIT"));
            gcc.removeMacro(QStringLiteral("FLATPAK_BUNDLE_REF"));
        }
        // A null string, not merely an empty one, stands for "no checksum"; compileStub() leaves
        // its QString untouched for that case.
        if (checksum.isNull())
            gcc.removeMacro(QStringLiteral("FLATPAK_BUNDLE_SHA256"));
        if (userScope < 0)
            gcc.removeMacro(QStringLiteral("FLATPAK_INSTALL_USER"));
        // An empty path leaves the macro unset, and the template's own default applies.
        // windowProgramOnSearchPath() uses this for xmessage to have the stub look the program up
        // on PATH.
        if (!flatpak.isEmpty())
            gcc.setMacro(QStringLiteral("FPBUNDLE_INSTALLER_FLATPAK_EXECPATH"), flatpak);
        if (!xmessage.isEmpty())
            gcc.setMacro(QStringLiteral("FPBUNDLE_INSTALLER_XMESSAGE_EXECPATH"), xmessage);
        // With -Werror any warning in the template makes gcc fail, so compilePass() reports it and
        // the build of the rig stops.
        gcc.setArguments(gcc.arguments()
            << QStringLiteral("-Wall") << QStringLiteral("-Wextra") << QStringLiteral("-Werror"));
        return gcc.compileArguments(QStringLiteral("header"));
    }

    // Compiles the stub twice and strips it, as the build does, into build/header. Returns its
    // length, or -1 with the reason in m_error.
    qint64 compileStub(qint64 payloadSize, const QString &payloadChecksum)
    {
        // The template is written again for each rig, as the constructor has emptied the build
        // folder. Both passes then compile from these files.
        if (!InstallerTemplate::writeTo(path("build"), &m_error))
            return -1;
        QString checksum;
        switch (checksumKind) {
        case CorrectChecksum:
            checksum = payloadChecksum;
            break;
        case NoChecksum:
            break;
        case WrongChecksum:
            checksum = QString(64, QLatin1Char('0'));
            break;
        case MalformedChecksum:
            checksum = payloadChecksum.left(40);
            break;
        }
        // The stub must know its own length, because the bundle starts right behind it, but that
        // length is known only after compiling. So the first pass is built without it, stripped
        // and measured, and the second is built with the result. If the first gave, say, 14321
        // bytes, the second has 14321 compiled in and must itself be 14321 bytes long.
        const QStringList firstPass = compilerArguments(payloadSize, checksum, -1);
        // The zero character cannot occur inside an argument, so different lists cannot give the
        // same key: "ab", "c" and "a", "bc" stay apart. The first pass's arguments are enough,
        // since those of the second differ only in the length that follows from the first.
        const QString key = compiler + QChar(0) + firstPass.join(QChar(0));
        const QString header = path("build/header");
        const auto compiled = compiledStubs().constFind(key);
        if (compiled != compiledStubs().constEnd()) {
            // A cached stub still has to be written out as a file of its own, since build()
            // appends the payload to it and then moves it away. The bytes alone carry no
            // permissions, so the executable bit is set again.
            if (!writeFile(header, *compiled)
                || !QFile::setPermissions(
                    header, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
                m_error = QStringLiteral("cannot write ") + header;
                return -1;
            }
            return compiled->size();
        }
        const qint64 first = compilePass(firstPass);
        // A failed first pass leaves no length to build in, so the second is skipped and its
        // result is -1 too; m_error keeps the reason from compilePass().
        const qint64 second
            = first < 0 ? -1 : compilePass(compilerArguments(payloadSize, checksum, first));
        if (first >= 0 && second != first) {
            m_error = QStringLiteral("stub length %1 after the second pass, %2 after the first")
                          .arg(second)
                          .arg(first);
            return -1;
        }
        // Stored before build() appends a payload, so the cache holds the bare stub.
        if (second >= 0)
            compiledStubs().insert(key, readFile(header));
        return second;
    }

    // The whole self-installing file at installer(), from the payload file.
    bool build(const QString &payloadFile)
    {
        // The order is fixed: the stub is compiled with the payload's length and digest, the
        // payload is appended to it in place, and the result gets its final name only when both
        // have worked. Changing the payload file after this line would give an installer that
        // refuses itself.
        if (compileStub(QFileInfo(payloadFile).size(), sha256sum(payloadFile)) < 0)
            return false;
        const QString header = path("build/header");
        if (PayloadJoiner::append(header, payloadFile, &m_error) < 0)
            return false;
        // QFile::rename() does not replace an existing file, so an installer from an earlier build
        // in the same rig has to go first.
        QFile::remove(installer());
        return QFile::rename(header, installer());
    }

    bool build(const QByteArray &payload)
    {
        // Only the part of the ID behind its last slash names the payload file:
        // "../outside/com.example.Demo" gives build/com.example.Demo. With the whole ID the path
        // would lead out of the build folder.
        const QString payloadFile = path("build/") + appId.section(QLatin1Char('/'), -1);
        return writeFile(payloadFile, payload) && build(payloadFile);
    }

    QString error() const { return m_error; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the stub's temporary files into the rig, where leftovers() can see them and the
        // destructor removes them.
        environment.insert(QStringLiteral("TMPDIR"), tmpDir());
        return environment;
    }

    // Without arguments this starts the installer by its absolute path from run/. The installer
    // itself lies in bin/, so whatever appears in run/ was put there by the run or by the test.
    TestProcessResult run(const QString &program = QString(), const QStringList &arguments = {},
        const QString &workingDir = QString()) const
    {
        return runTestProcessInEnvironment(program.isEmpty() ? installer() : program, arguments,
            workingDir.isEmpty() ? runDir() : workingDir, environment());
    }

    // Entries left behind by the stub: its copy in the directory it ran from, anything in
    // $TMPDIR.
    QStringList leftovers(const QString &workingDir = QString()) const
    {
        const QDir::Filters all
            = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        // The names start with a dot and are listed only with QDir::Hidden, and a dangling link
        // only with QDir::System. In the working directory just the stub's own names count, since
        // rows put other files there; in the temporary directory every entry counts.
        QStringList found = QDir(workingDir.isEmpty() ? runDir() : workingDir)
                                .entryList({ QStringLiteral(".fpinstaller*") }, all);
        found += QDir(tmpDir()).entryList(all);
        return found;
    }

    QString appId = kAppId;
    Checksum checksumKind = CorrectChecksum;
    // Both paths are compiled into the stub, so changing them after build() has no effect on the
    // installer. An empty one leaves the choice to the template.
    QString flatpak;
    QString xmessage;
    // The build's compiler on this machine unless a test picks one.
    QString compiler = InstallerTemplate::compiler().program;
    // The exported commit the build found (its ref is app/ID/x86_64/master); none when empty.
    QString commit;
    // FLATPAK_INSTALL_USER as the build passes it; -1: left out.
    int userScope = -1;
    // The key the bundle carries, as the build passes it; none when the fingerprint is empty.
    QString keyFingerprint;
    // Read together with keyFingerprint. It may be empty while the fingerprint is set, for a key
    // that carries no user ID.
    QString keyUserId;

private:
    // One compile and strip, run inside build/ because the arguments name the source and the
    // output relative to it. The length is taken after stripping, as the stripped file is what the
    // payload is joined to. On failure -1 is returned and m_error holds the standard error of the
    // tool that failed.
    qint64 compilePass(const QStringList &arguments)
    {
        const QString dir = path("build");
        const TestProcessResult gcc = runTestProcess(compiler, arguments, dir);
        if (!gcc.started || gcc.exitStatus != QProcess::NormalExit || gcc.exitCode != 0) {
            m_error = QStringLiteral("gcc failed: ") + QString::fromLocal8Bit(gcc.err);
            return -1;
        }
        const TestProcessResult strip
            = runTestProcess(QStringLiteral("strip"), { dir + QStringLiteral("/header") }, dir);
        if (!strip.started || strip.exitStatus != QProcess::NormalExit || strip.exitCode != 0) {
            m_error = QStringLiteral("strip failed: ") + QString::fromLocal8Bit(strip.err);
            return -1;
        }
        return QFileInfo(dir + QStringLiteral("/header")).size();
    }

    // Must stay declared before m_valid: members are initialised in the order of declaration, and
    // the initialiser of m_valid reads this path.
    QString m_root;
    bool m_valid;
    QString m_error;
};

// The order matters to the callers as well: tests for the install scope overwrite index 2, and the
// test with the private directory compares the first four entries and takes the copy's path from
// index 4.
QStringList installArguments(const QString &copy)
{
    return { QStringLiteral("install"), QStringLiteral("--bundle"), QStringLiteral("--system"),
        QStringLiteral("-y"), copy };
}

// The message is one argument with its line breaks and quotes, so an equal list shows that nothing
// split or expanded it on the way.
QStringList xmessageArguments(const QString &message)
{
    return { QStringLiteral("-center"), message };
}

// What a row puts at a file name before the stub runs (at; target is a path a link may point
// to), and what must hold of it afterwards. False: the set-up or the check failed.
using Plant = bool (*)(const QString &at, const QString &target);
// Two different texts, so that a check cannot pass by reading the file of the other kind of row.
const QByteArray kPrecious("precious content");
const QByteArray kOwnFile("the user's own file");

bool linkToFile(const QString &at, const QString &target)
{
    // QFile::link() takes the file that is pointed to first and the name of the new link second.
    // The target is written before, so the link leads to real content that a write through it
    // would change.
    return writeFile(target, kPrecious) && QFile::link(target, at);
}
bool danglingLink(const QString &at, const QString &target)
{
    // The target is not created, so nothingMadeAtTarget() can tell afterwards whether something
    // was written through the link.
    return QFile::link(target, at);
}
bool linkToDirectory(const QString &at, const QString &target)
{
    return QDir().mkpath(target) && QFile::link(target, at);
}
bool ownFile(const QString &at, const QString &)
{
    return writeFile(at, kOwnFile);
}
bool staleCopy(const QString &at, const QString &)
{
    return writeFile(at, "left over from an earlier run");
}
bool linkedFileUnchanged(const QString &, const QString &target)
{
    return readFile(target) == kPrecious;
}
bool nothingMadeAtTarget(const QString &, const QString &target)
{
    return !QFileInfo::exists(target);
}
bool linkedDirectoryEmpty(const QString &, const QString &target)
{
    // A file written through the link to the directory would show up here. QDir::Hidden is needed
    // because the stub's own file names start with a dot.
    return QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}
bool ownFileUnchanged(const QString &at, const QString &)
{
    return readFile(at) == kOwnFile;
}
bool nothingToCheck(const QString &, const QString &)
{
    // For a stale copy there is no target to look at; that the copy itself is gone is seen by the
    // check for leftovers.
    return true;
}

// How a row damages a built self-installing file.
using Damage = bool (*)(const QString &installer);
bool cutLastByte(const QString &installer)
{
    // ReadWrite is needed here, since opening a QFile with WriteOnly alone would empty it. One
    // missing byte makes the length wrong, so the damage shows without computing a digest.
    QFile file(installer);
    return file.open(QIODevice::ReadWrite) && file.resize(file.size() - 1);
}
bool flipPayloadByte(const QString &installer)
{
    // The payload stands at the end of the file, so 5000 bytes before the end is inside it for
    // every payload longer than that; the rows that use this have 70000 bytes. getChar() moves the
    // position on by one, hence the second seek. XOR with 1 changes the byte whatever its value
    // is, and the length stays right, so only the digest can tell.
    QFile file(installer);
    char byte = 0;
    return file.open(QIODevice::ReadWrite) && file.seek(file.size() - 5000) && file.getChar(&byte)
        && file.seek(file.size() - 5000) && file.putChar(char(byte ^ 1));
}

// How a row starts the self-installing file.
using Start = TestProcessResult (*)(const StubRig &rig);
TestProcessResult byAbsolutePath(const StubRig &rig)
{
    return rig.run();
}
TestProcessResult byRelativePath(const StubRig &rig)
{
    // Counted from run/, where rig.run() starts programs by default; it works because bin/ and
    // run/ lie side by side in the rig.
    return rig.run(QStringLiteral("../bin/demo-installer"));
}
TestProcessResult throughSearchPath(const StubRig &rig)
{
    // env looks the name up and passes it on bare, as a shell does.
    return rig.run(QStringLiteral("/usr/bin/env"),
        { QStringLiteral("PATH=") + rig.path("bin") + QStringLiteral(":/usr/bin:/bin"),
            QStringLiteral("demo-installer") });
}
TestProcessResult underMisleadingName(const StubRig &rig)
{
    // With bash -c the first argument after the command text becomes $0, here the installer's
    // path. "exec -a" then starts that file under a program name that exists nowhere, so a stub
    // that looked for its own file by argv[0] would not find it.
    return rig.run(QStringLiteral("/bin/bash"),
        { QStringLiteral("-c"), QStringLiteral("exec -a no-such-program \"$0\""),
            rig.installer() });
}

// How a row changes the stub's environment; returns the folder its private directory is
// expected under.
using TmpDirChange = QString (*)(const StubRig &rig, QProcessEnvironment &environment);
QString rigTmpDir(const StubRig &rig, QProcessEnvironment &)
{
    return rig.tmpDir();
}
QString tmpDirUnset(const StubRig &, QProcessEnvironment &environment)
{
    environment.remove(QStringLiteral("TMPDIR"));
    // The folder that the stub is expected to fall back on when the variable is not set.
    return QStringLiteral("/tmp");
}
QString tmpDirMissing(const StubRig &rig, QProcessEnvironment &environment)
{
    // No folder is returned, because in this row no private directory can be made; the test ends
    // before it would use the value.
    environment.insert(QStringLiteral("TMPDIR"), rig.path("no-such-dir"));
    return QString();
}

// How a row provides the message window program: false when the set-up failed.
using WindowProgram = bool (*)(StubRig &rig, QProcessEnvironment &environment);
bool fakeWindowProgram(StubRig &, QProcessEnvironment &)
{
    // The constructor of StubRig has already installed the fake program.
    return true;
}
bool windowProgramOnSearchPath(StubRig &rig, QProcessEnvironment &environment)
{
    // The stub's own default: "xmessage" looked up on the search path. The fake program finds
    // its settings through its full path, so a script there hands over to it.
    const QString script = rig.path("bin/xmessage");
    // The script needs the full path from rig.xmessage, so it is written before that field is
    // cleared below. "$@" in quotes hands each argument over unchanged, line breaks included.
    if (!writeFile(script, "#!/bin/sh\nexec '" + rig.xmessage.toUtf8() + "' \"$@\"\n")
        || !QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner))
        return false;
    // The usual folders stay on the path behind the rig's, as the programs started during the run
    // still need their shell and tools. Clearing rig.xmessage then leaves the macro out, which
    // works only if this function runs before build().
    environment.insert(QStringLiteral("PATH"), rig.path("bin") + QStringLiteral(":/usr/bin:/bin"));
    rig.xmessage.clear();
    return true;
}
bool noWindowProgram(StubRig &rig, QProcessEnvironment &)
{
    rig.xmessage = rig.path("tools/no-such-xmessage");
    return true;
}

// A stand-in that tells its process ID and hangs, with a child of its own in its process
// group, as flatpak and xmessage may have.
QString hangingScript(const QString &tool)
{
    // The child's ID is written first, and the script's own ID goes to a temporary name that is
    // then renamed. A test that waits for the .pid file therefore never reads it half written, and
    // can rely on the .child file being there as well. "wait" keeps the script alive as long as
    // its sleeping child. The caller's script must have set $here.
    return QStringLiteral("sleep 600 &\necho $! > \"$here/%1.child\"\n"
                          "echo $$ > \"$here/%1.new\"\nmv \"$here/%1.new\" "
                          "\"$here/%1.pid\"\nwait\n")
        .arg(tool);
}

// The stand-ins of a signalLeavesNothing row, for the moment its signal comes: false when
// the set-up failed.
using StandIns = bool (*)(StubRig &rig);
bool flatpakRuns(StubRig &rig)
{
    // The marker file shows whether flatpak was started at all, which must not have happened when
    // the signal comes during the copying.
    rig.useScriptFlatpak(QStringLiteral("echo ran > \"$here/flatpak.ran\""));
    return true;
}
bool flatpakHangs(StubRig &rig)
{
    rig.useScriptFlatpak(hangingScript(QStringLiteral("flatpak")));
    return true;
}
bool messageWindowHangs(StubRig &rig)
{
    // flatpak has to succeed and end at once here, so that the stub gets as far as its message
    // window. The xmessage script sets $here itself, as the lines that useScriptFlatpak() puts in
    // front exist only in the flatpak script.
    flatpakRuns(rig);
    rig.xmessage = rig.path("tools/xmessage.sh");
    return writeFile(rig.xmessage,
               (QStringLiteral("#!/bin/sh\nhere=$(dirname \"$0\")\n")
                   + hangingScript(QStringLiteral("xmessage")))
                   .toUtf8())
        && QFile::setPermissions(rig.xmessage, QFile::ReadOwner | QFile::ExeOwner);
}

} // namespace

// These function pointers are columns of data tables, and Qt Test keeps column values by their
// meta-type, so each type has to be declared. The macro must stand outside every namespace, hence
// its place after the unnamed one.
Q_DECLARE_METATYPE(Plant)
Q_DECLARE_METATYPE(Damage)
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(TmpDirChange)
Q_DECLARE_METATYPE(WindowProgram)
Q_DECLARE_METATYPE(StandIns)

class TestInstallerStub : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this one before all the others, and if it fails none of them is run.
    void initTestCase();
    void sha256PicksTheCpusCode();

    void sha256KnownVectors_data();
    void sha256KnownVectors();
    void sha256AgreesWithSha256sum_data();
    void sha256AgreesWithSha256sum();

    void passesGiveTheSameLength_data();
    void passesGiveTheSameLength();

    void installOutcome_data();
    void installOutcome();
    void copyHandedToFlatpakIsTheBundle();
    void damagedInstallerRefused_data();
    void damagedInstallerRefused();
    void stubWithoutChecksumChecksLength_data();
    void stubWithoutChecksumChecksLength();
    void stubWithoutSettingsRefusesToRun();
    void entryAtCopyNameNotFollowed_data();
    void entryAtCopyNameNotFollowed();
    void startedFromAnywhere_data();
    void startedFromAnywhere();
    void messageTextPassedUnchanged_data();
    void messageTextPassedUnchanged();
    void slashInAppIdKeepsCopyInPlace();
    void unwritableDirectoryUsesPrivateDirectory_data();
    void unwritableDirectoryUsesPrivateDirectory();
    void failedWriteRemovesCopy();
    void needsNoNewCLibrary_data();
    void needsNoNewCLibrary();
    void commandLineOptions_data();
    void commandLineOptions();
    void checkNamesKey_data();
    void checkNamesKey();
    void installScope_data();
    void installScope();
    void installedAlready_data();
    void installedAlready();
    void signalLeavesNothing_data();
    void signalLeavesNothing();
    void payloadLargerThan2GiB();
    void extractSyncedBeforeNamed();
    void extractKilledLeavesNoFile();

private:
    // A member, because the probe in it must last for all the SHA-256 tests; the folder is deleted
    // together with this object.
    QTemporaryDir m_probeDir;
    // Full path of the probe program, set by initTestCase() once the program is built.
    QString m_probe;
    // Whether the stub takes the SHA instructions on this CPU; without them it runs the portable
    // code, which the rows that force it check on every CPU.
    bool m_shaInstructions = false;
};

void TestInstallerStub::initTestCase()
{
    // The stub's SHA-256 code, compiled from the carried template into a program of its own.
    QVERIFY(m_probeDir.isValid());
    QString error;
    QVERIFY2(InstallerTemplate::writeTo(m_probeDir.path(), &error), qPrintable(error));
    // The probe includes "header.c" by name, so its source has to stand beside the template files
    // just written. That way it hashes with the carried code and not with a copy from elsewhere.
    QVERIFY(QFile::copy(QStringLiteral(CF_SOURCE_DIR "/tests/installer/sha256probe.c"),
        m_probeDir.filePath(QStringLiteral("sha256probe.c"))));
    const TestProcessResult gcc = runTestProcess(QStringLiteral("/usr/bin/gcc"),
        { QStringLiteral("-O2"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
            QStringLiteral("-Werror"), QStringLiteral("-osha256probe"),
            QStringLiteral("sha256probe.c") },
        m_probeDir.path());
    QVERIFY(gcc.started);
    QCOMPARE(gcc.exitStatus, QProcess::NormalExit);
    QVERIFY2(gcc.exitCode == 0, gcc.err.constData());
    m_probe = m_probeDir.filePath(QStringLiteral("sha256probe"));
    // The probe itself tells which code the stub's selection takes here. The answer decides which
    // rows below are skipped, and sha256PicksTheCpusCode() checks it against the kernel's list.
    const TestProcessResult which
        = runTestProcess(m_probe, { QStringLiteral("-w") }, m_probeDir.path());
    QVERIFY2(which.succeeded(), which.err.constData());
    m_shaInstructions = which.out.trimmed() == "sha-instructions";
}

void TestInstallerStub::sha256PicksTheCpusCode()
{
    // The SHA instructions exactly where the kernel lists them (with SSSE3 and SSE4.1, which
    // that code uses as well), the portable code on every other CPU.
    QByteArrayList flags;
    // The first line beginning with "flags" is enough, so only the first processor is looked at.
    // Everything behind the colon is split into single words, and contains() then compares whole
    // words: a flag that merely has "sha_ni" inside a longer name does not count.
    const QByteArrayList lines = readFile(QStringLiteral("/proc/cpuinfo")).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("flags")) {
            flags = line.mid(line.indexOf(':') + 1).simplified().split(' ');
            break;
        }
    }
    QVERIFY2(!flags.isEmpty(), "no flags line in /proc/cpuinfo");
    const bool listed
        = flags.contains("sha_ni") && flags.contains("ssse3") && flags.contains("sse4_1");
    QCOMPARE(m_shaInstructions, listed);
}

void TestInstallerStub::sha256KnownVectors_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("digest");

    // Well-known test messages with their published digests. They reach different paddings:
    // SHA-256 adds one byte and an eight-byte length and fills up to blocks of 64. The 56-byte
    // message needs 65 bytes and so two blocks, the 112-byte one needs 121 and stays within two,
    // and a million bytes are exactly 15625 blocks, so that the padding gets a block of its own.
    struct Vector {
        const char *name;
        QStringList input;
        const char *digest;
    };
    const Vector vectors[] = {
        { "empty", { QStringLiteral("-s"), QString() },
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855" },
        { "abc", { QStringLiteral("-s"), QStringLiteral("abc") },
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
        { "448 bits",
            { QStringLiteral("-s"),
                QStringLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq") },
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1" },
        { "896 bits",
            { QStringLiteral("-s"),
                QStringLiteral(
                    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklm"
                    "nopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu") },
            "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1" },
        { "one million a", { QStringLiteral("-r"), QStringLiteral("1000000"), QStringLiteral("a") },
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0" },
    };
    for (const Vector &vector : vectors) {
        // Each vector gives two rows, one with the code the stub picks and one with "-p" in front.
        // The option must come first, since the probe looks for it only there.
        QTest::addRow("%s", vector.name) << vector.input << QString::fromLatin1(vector.digest);
        QTest::addRow("%s, portable code", vector.name)
            << (QStringList { QStringLiteral("-p") } + vector.input)
            << QString::fromLatin1(vector.digest);
    }
}

void TestInstallerStub::sha256KnownVectors()
{
    QFETCH(QStringList, input);
    QFETCH(QString, digest);
    // Without the instructions a row that lacks "-p" would run the portable code a second time and
    // pass without having tested what its name says.
    if (input.value(0) != QLatin1String("-p") && !m_shaInstructions)
        QSKIP("this CPU has no SHA instructions: the stub runs its portable code here, which "
              "the rows \"portable code\" check");

    const TestProcessResult probe = runTestProcess(m_probe, input, m_probeDir.path());
    QCOMPARE(probe.exitStatus, QProcess::NormalExit);
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(QString::fromLatin1(probe.out.trimmed()), digest);
}

void TestInstallerStub::sha256AgreesWithSha256sum_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<qint64>("piece"); // bytes handed to the hash at a time; 0: all at once

    // Lengths around the padding boundaries, then large files.
    for (const qint64 size : { 55, 56, 63, 64, 65, 119, 120, 1000003, 64 * 1048576 + 5 }) {
        // With the 9 bytes that padding needs at least, 55 bytes fill one block exactly (55 + 9 =
        // 64) and 56 need a second one; 119 fill two (128) and 120 need a third. 63, 64 and 65 lie
        // around the block size itself, and 1000003 leaves 3 bytes after 15625 full blocks.
        QTest::addRow("%lld bytes", size) << size << false << qint64(0);
        QTest::addRow("%lld bytes, portable code", size) << size << true << qint64(0);
    }
    // Pieces that end inside a block, on its end and past it, and the stub's own reads.
    for (const qint64 piece : { 1, 63, 64, 65, 65536 }) {
        // Pieces of 63 bytes leave an unfinished block behind that the next piece must complete,
        // 64 ends on a block each time, and 65 completes a block and starts the next. With 65536
        // there are 15 full pieces and a last one of 16963 bytes.
        QTest::addRow("1000003 bytes in pieces of %lld", piece)
            << qint64(1000003) << false << piece;
        QTest::addRow("1000003 bytes in pieces of %lld, portable code", piece)
            << qint64(1000003) << true << piece;
    }
}

void TestInstallerStub::sha256AgreesWithSha256sum()
{
    QFETCH(qint64, size);
    QFETCH(bool, portable);
    QFETCH(qint64, piece);
    if (!portable && !m_shaInstructions)
        QSKIP("this CPU has no SHA instructions: the stub runs its portable code here, which "
              "the rows \"portable code\" check");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("random"));
    QVERIFY(writeFile(file, randomBytes(size, quint32(size))));

    // Hashed by an independent program over the same file. The length check catches a failed run,
    // whose empty answer says nothing about the stub.
    const QString expected = sha256sum(file);
    QCOMPARE(expected.size(), 64);
    // The probe reads its options in a fixed order, first -p, then -c, then the input, so they
    // have to be put together in that order.
    QStringList arguments;
    if (portable)
        arguments << QStringLiteral("-p");
    if (piece > 0)
        arguments << QStringLiteral("-c") << QString::number(piece);
    arguments << QStringLiteral("-f") << file;
    const TestProcessResult probe = runTestProcess(m_probe, arguments, dir.path());
    QCOMPARE(probe.exitStatus, QProcess::NormalExit);
    QCOMPARE(probe.exitCode, 0);
    QCOMPARE(QString::fromLatin1(probe.out.trimmed()), expected);
}

// The rows vary what could change the stub's length between the passes or break the compile line:
// the C library, the warnings, a missing checksum and the texts and numbers built in.
void TestInstallerStub::passesGiveTheSameLength_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<qint64>("payloadSize");
    QTest::addColumn<bool>("withChecksum");
    QTest::addColumn<QStringList>("warnings");

    const QStringList strict { QStringLiteral("-Wall"), QStringLiteral("-Wextra") };
    // Both ways the build may compile the stub: statically with musl where it is installed,
    // against glibc where not.
    for (const char *compiler : { "/usr/bin/musl-gcc", "/usr/bin/gcc" }) {
        const QString program = QString::fromLatin1(compiler);
        const QString id = kAppId;
        QTest::addRow("%s, plain", compiler)
            << program << id << qint64(123456) << true << QStringList();
        QTest::addRow("%s, strict warnings", compiler)
            << program << id << qint64(123456) << true << strict;
        QTest::addRow("%s, without checksum", compiler)
            << program << id << qint64(123456) << false << strict;
        // 5000000000 lies above 4294967295, the largest unsigned 32-bit number, so the size must
        // get through the command line and the C source as a 64-bit value.
        QTest::addRow("%s, payload over 4 GiB", compiler)
            << program << id << qint64(5000000000) << true << strict;
        // Twelve characters and 200 more make an ID of 212, which is stored in the stub as text.
        QTest::addRow("%s, long ID", compiler)
            << program << (QStringLiteral("org.example.") + QString(200, QLatin1Char('x')))
            << qint64(99) << true << strict;
        // Characters with a meaning in a C literal or in a shell; the ID must come through the
        // macro definition as plain text.
        QTest::addRow("%s, ID with quotes", compiler)
            << program << QStringLiteral("com.example.\"quoted\"\\$`x`") << qint64(99) << true
            << strict;
    }
}

void TestInstallerStub::passesGiveTheSameLength()
{
    QFETCH(QString, compiler);
    QFETCH(QString, appId);
    QFETCH(qint64, payloadSize);
    QFETCH(bool, withChecksum);
    QFETCH(QStringList, warnings);

    // musl is optional on the machine, so its rows are skipped when the program is missing instead
    // of failing.
    if (!QFileInfo(compiler).isExecutable())
        CF_SKIP_SETUP("this compiler is not installed");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(InstallerTemplate::writeTo(dir.path()));

    // Exactly the build's command lines: first without the header size, then with the length
    // the first pass gave. The build relies on the second stub being as long as the first.
    qint64 lengths[2] = { -1, -1 };
    for (int pass = 0; pass < 2; ++pass) {
        InstallerStubCompile::Values values;
        values.compiler = compiler;
        values.appId = appId;
        values.ref = QStringLiteral("app/%1/x86_64/master").arg(appId);
        values.commit = QStringLiteral("fedcba9876543210").repeated(4);
        if (withChecksum)
            values.sha256 = QStringLiteral("0123456789abcdef").repeated(4);
        values.bundleSize = payloadSize;
        values.userInstall = true;
        values.headerSize = pass == 1 ? lengths[0] : -1;
        GCCLauncher gccLine;
        InstallerStubCompile::configure(&gccLine, values);
        gccLine.setArguments(gccLine.arguments() << warnings);
        const TestProcessResult gcc = runTestProcess(
            gccLine.programPath(), gccLine.compileArguments(QStringLiteral("header")), dir.path());
        QVERIFY(gcc.started);
        QCOMPARE(gcc.exitStatus, QProcess::NormalExit);
        QCOMPARE(gcc.exitCode, 0);
        // These rows do not pass -Werror, so a warning would leave the exit code at 0. Asking for
        // an empty standard error makes it fail the test all the same.
        QCOMPARE(QString::fromLocal8Bit(gcc.err), QString());
        const TestProcessResult strip = runTestProcess(
            QStringLiteral("strip"), { dir.filePath(QStringLiteral("header")) }, dir.path());
        QCOMPARE(strip.exitStatus, QProcess::NormalExit);
        QCOMPARE(strip.exitCode, 0);
        lengths[pass] = QFileInfo(dir.filePath(QStringLiteral("header"))).size();
    }
    // QFileInfo gives 0 for a file that does not exist. Without this check two missing files would
    // count as equally long.
    QVERIFY(lengths[0] > 0);
    QCOMPARE(lengths[1], lengths[0]);
}

void TestInstallerStub::installOutcome_data()
{
    QTest::addColumn<QString>("flatpakSetting");
    QTest::addColumn<bool>("flatpakMissing");
    QTest::addColumn<WindowProgram>("windowProgram");
    QTest::addColumn<bool>("windowShown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");

    const QString installed = kInstalledText.arg(kAppId);
    const WindowProgram fake = fakeWindowProgram;
    // In each row the stub must give its message on standard error and remove its copy; what
    // changes is how flatpak ends and whether a window can be shown. The stub has its own exit
    // code: 42 from flatpak and an end by signal 9 both come out as 1.
    QTest::newRow("installed") << "exit=0" << false << fake << true << 0 << installed;
    QTest::newRow("flatpak refused") << "exit=1" << false << fake << true << 1 << kFailedText;
    QTest::newRow("flatpak ended with 42")
        << "exit=42" << false << fake << true << 1 << kFailedText;
    QTest::newRow("flatpak killed") << "signal=9" << false << fake << true << 1 << kFailedText;
    QTest::newRow("flatpak cannot be started") << "" << true << fake << true << 1 << kFailedText;
    QTest::newRow("xmessage found on PATH")
        << "exit=0" << false << WindowProgram(windowProgramOnSearchPath) << true << 0 << installed;
    // A missing window program must not turn a finished installation into a failure: the code
    // stays 0 and the message still appears on standard error.
    QTest::newRow("xmessage missing")
        << "exit=0" << false << WindowProgram(noWindowProgram) << false << 0 << installed;
}

void TestInstallerStub::installOutcome()
{
    QFETCH(QString, flatpakSetting);
    QFETCH(bool, flatpakMissing);
    QFETCH(WindowProgram, windowProgram);
    QFETCH(bool, windowShown);
    QFETCH(int, exitCode);
    QFETCH(QString, message);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak(flatpakSetting);
    // Replaces the fake flatpak by a path where nothing exists, after it was installed and before
    // the path is compiled in. The record file then stays away because nothing could be started.
    if (flatpakMissing)
        rig.flatpak = rig.path("tools/no-such-flatpak");
    QProcessEnvironment environment = rig.environment();
    // Has to come before build(), since it may change rig.xmessage, which is compiled in. The
    // changed environment is kept in the local variable and so must be passed to the run by hand;
    // rig.run() would make a fresh one.
    QVERIFY(windowProgram(rig, environment));
    QVERIFY2(rig.build(randomBytes(70000, 7)), qPrintable(rig.error()));
    const TestProcessResult run
        = runTestProcessInEnvironment(rig.installer(), {}, rig.runDir(), environment);

    QVERIFY(run.started);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == exitCode, qPrintable(outcome(run)));
    // Holds for the missing flatpak too: the line is printed before the attempt to start it.
    QVERIFY(run.out.contains("Starting flatpak to install bundle file...\n"));
    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    if (flatpakMissing) {
        QVERIFY(flatpakRuns.isEmpty());
    } else {
        QCOMPARE(flatpakRuns.size(), 1);
        QCOMPARE(flatpakRuns.first().args, installArguments(rig.copyName()));
        QCOMPARE(flatpakRuns.first().cwd, rig.runDir());
    }
    // The text appears on the terminal in every row, whether or not a window can show it.
    QVERIFY(QString::fromUtf8(run.err).contains(message + QLatin1Char('\n')));
    const QList<FakeTool::Run> windows = FakeTool::runs(rig.xmessageRecord());
    if (!windowShown) {
        QVERIFY(windows.isEmpty());
    } else {
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.first().args, xmessageArguments(message));
    }
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::copyHandedToFlatpakIsTheBundle()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    // The bundle is copied away while flatpak runs, because the stub deletes its copy afterwards
    // and nothing would be left to compare.
    rig.useScriptFlatpak(QStringLiteral("cp -- \"$last\" \"$here/flatpak.bundle\""));
    // Several chunks of the joining, and a length that is no multiple of a block or a page.
    const QByteArray payload = randomBytes(3 * 1048576 + 12345, 11);
    QVERIFY2(rig.build(payload), qPrintable(rig.error()));

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    QCOMPARE(rig.captured("args").split(QLatin1Char('\n')), installArguments(rig.copyName()));
    QCOMPARE(rig.captured("cwd"), rig.runDir());
    QCOMPARE(rig.captured("mode"), QStringLiteral("600"));
    QVERIFY(readFile(rig.path("tools/flatpak.bundle")) == payload);
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::damagedInstallerRefused_data()
{
    QTest::addColumn<int>("checksum");
    QTest::addColumn<qint64>("cutBytes"); // from the end; negative: bytes added
    QTest::addColumn<qint64>("flipAt"); // offset into the bundle; -1: none

    // Must be the payload size that damagedInstallerRefused() builds with, as the positions in the
    // rows are reckoned from it.
    const qint64 size = 100000;
    QTest::newRow("last byte cut off") << int(StubRig::CorrectChecksum) << qint64(1) << qint64(-1);
    QTest::newRow("half the bundle missing")
        << int(StubRig::CorrectChecksum) << size / 2 << qint64(-1);
    QTest::newRow("bundle missing") << int(StubRig::CorrectChecksum) << size << qint64(-1);
    QTest::newRow("a byte too many") << int(StubRig::CorrectChecksum) << qint64(-1) << qint64(-1);
    QTest::newRow("first bundle byte flipped")
        << int(StubRig::CorrectChecksum) << qint64(0) << qint64(0);
    QTest::newRow("byte flipped in the middle")
        << int(StubRig::CorrectChecksum) << qint64(0) << size / 2;
    QTest::newRow("last byte flipped") << int(StubRig::CorrectChecksum) << qint64(0) << size - 1;
    QTest::newRow("checksum of another bundle")
        << int(StubRig::WrongChecksum) << qint64(0) << qint64(-1);
    QTest::newRow("malformed checksum")
        << int(StubRig::MalformedChecksum) << qint64(0) << qint64(-1);
}

// Builds a proper installer, damages the finished file and runs it. Whatever the damage, the stub
// must notice it before flatpak is started, show one message and leave no copy behind.
void TestInstallerStub::damagedInstallerRefused()
{
    QFETCH(int, checksum);
    QFETCH(qint64, cutBytes);
    QFETCH(qint64, flipAt);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    rig.checksumKind = StubRig::Checksum(checksum);
    QVERIFY2(rig.build(randomBytes(100000, 5)), qPrintable(rig.error()));

    QFile installer(rig.installer());
    // The bundle takes up the last 100000 bytes, so the rest is the stub, and a position in the
    // bundle is counted from there. With flipAt 99999 the last byte of the file is changed.
    const qint64 headerSize = installer.size() - 100000;
    QVERIFY(headerSize > 0);
    QVERIFY(installer.open(QIODevice::ReadWrite));
    if (cutBytes > 0)
        QVERIFY(installer.resize(installer.size() - cutBytes));
    if (cutBytes < 0)
        QVERIFY(installer.seek(installer.size()) && installer.write("x") == 1);
    if (flipAt >= 0) {
        QVERIFY(installer.seek(headerSize + flipAt));
        char byte = 0;
        QVERIFY(installer.getChar(&byte));
        QVERIFY(installer.seek(headerSize + flipAt));
        // XOR with 0x20 turns one bit, so the byte is certain to differ while the length stays the
        // same.
        QVERIFY(installer.putChar(char(byte ^ 0x20)));
    }
    installer.close();

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 1, qPrintable(outcome(run)));
    // The fake flatpak writes its record when it is run, so no file means it was not started.
    QVERIFY(!QFileInfo::exists(rig.flatpakRecord()));
    QVERIFY(!run.out.contains("Starting flatpak"));
    QVERIFY(QString::fromUtf8(run.err).contains(kDamagedText));
    const QList<FakeTool::Run> windows = FakeTool::runs(rig.xmessageRecord());
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().args, xmessageArguments(kDamagedText));
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::stubWithoutChecksumChecksLength_data()
{
    QTest::addColumn<bool>("cut");
    QTest::addColumn<int>("exitCode");

    // Built without a checksum (as the template's default), a stub cannot see a changed byte.
    QTest::newRow("byte flipped: installed") << false << 0;
    // The length is still built in without a checksum, so a file that is one byte short does not
    // match and is refused.
    QTest::newRow("byte cut off: refused") << true << 1;
}

void TestInstallerStub::stubWithoutChecksumChecksLength()
{
    QFETCH(bool, cut);
    QFETCH(int, exitCode);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    // Set before build(), as the kind of checksum decides how the stub is compiled.
    rig.checksumKind = StubRig::NoChecksum;
    QVERIFY2(rig.build(randomBytes(5000, 3)), qPrintable(rig.error()));
    QFile installer(rig.installer());
    QVERIFY(installer.open(QIODevice::ReadWrite));
    if (cut) {
        QVERIFY(installer.resize(installer.size() - 1));
    } else {
        QVERIFY(installer.seek(installer.size() - 1));
        QVERIFY(installer.putChar('!'));
    }
    installer.close();

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == exitCode, qPrintable(outcome(run)));
    // Exit code 0 must go with exactly one flatpak call and exit code 1 with none.
    QCOMPARE(FakeTool::runs(rig.flatpakRecord()).size(), exitCode == 0 ? 1 : 0);
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::stubWithoutSettingsRefusesToRun()
{
    // Without the build's values the stub expects a 65536-byte header and an empty bundle: its
    // own length does not match, so it installs nothing.
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    QVERIFY(InstallerTemplate::writeTo(rig.path("build")));
    const TestProcessResult gcc = runTestProcess(QStringLiteral("/usr/bin/gcc"),
        { QStringLiteral("-O2"), QStringLiteral("-o") + rig.installer(),
            QStringLiteral("-DFPBUNDLE_INSTALLER_FLATPAK_EXECPATH=") + cStringLiteral(rig.flatpak),
            QStringLiteral("-DFPBUNDLE_INSTALLER_XMESSAGE_EXECPATH=")
                + cStringLiteral(rig.xmessage),
            QStringLiteral("header.c") },
        rig.path("build"));
    QCOMPARE(gcc.exitStatus, QProcess::NormalExit);
    QCOMPARE(gcc.exitCode, 0);

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 1, qPrintable(outcome(run)));
    QVERIFY(!QFileInfo::exists(rig.flatpakRecord()));
    QCOMPARE(FakeTool::runs(rig.xmessageRecord()).size(), 1);
    QCOMPARE(FakeTool::runs(rig.xmessageRecord()).first().args, xmessageArguments(kDamagedText));
    QVERIFY(!QFileInfo::exists(rig.runDir() + QStringLiteral("/.fpinstaller_bundle")));
}

// Each row pairs what is put at the copy's name with the check that fits it. In all of them the
// stub must replace the entry and go on to install, neither writing through a link nor giving up.
void TestInstallerStub::entryAtCopyNameNotFollowed_data()
{
    QTest::addColumn<Plant>("plant");
    QTest::addColumn<Plant>("untouched");

    QTest::newRow("link to a file") << Plant(linkToFile) << Plant(linkedFileUnchanged);
    QTest::newRow("dangling link") << Plant(danglingLink) << Plant(nothingMadeAtTarget);
    QTest::newRow("link to a directory") << Plant(linkToDirectory) << Plant(linkedDirectoryEmpty);
    QTest::newRow("stale copy") << Plant(staleCopy) << Plant(nothingToCheck);
}

void TestInstallerStub::entryAtCopyNameNotFollowed()
{
    QFETCH(Plant, plant);
    QFETCH(Plant, untouched);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useScriptFlatpak(QStringLiteral("cp -- \"$last\" \"$here/flatpak.bundle\""));
    const QByteArray payload = randomBytes(40000, 13);
    QVERIFY2(rig.build(payload), qPrintable(rig.error()));

    const QString copy = rig.runDir() + QLatin1Char('/') + rig.copyName();
    const QString target = rig.path("precious");
    // Planted after build() and right before the run, under the very name the stub will use. The
    // target lies outside run/, so a write through the link would not show among the leftovers and
    // needs the check of its own below.
    QVERIFY(plant(copy, target));

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    QCOMPARE(rig.captured("args").split(QLatin1Char('\n')), installArguments(rig.copyName()));
    // The bundle reached flatpak whole although the name was taken, so the entry was replaced and
    // not merely left alone.
    QVERIFY(readFile(rig.path("tools/flatpak.bundle")) == payload);

    QVERIFY(untouched(copy, target));
    QCOMPARE(rig.leftovers(), QStringList());
    QVERIFY(!QFileInfo(copy).isSymLink());
}

void TestInstallerStub::startedFromAnywhere_data()
{
    QTest::addColumn<Start>("start");

    QTest::newRow("absolute path") << Start(byAbsolutePath);
    QTest::newRow("relative path") << Start(byRelativePath);
    QTest::newRow("found on PATH") << Start(throughSearchPath);
    QTest::newRow("misleading program name") << Start(underMisleadingName);
}

// However the stub is started, it must find the bundle in its own file and still work in the
// directory it was called from: all four ways go through rig.run(), which starts them in run/.
void TestInstallerStub::startedFromAnywhere()
{
    QFETCH(Start, start);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(9000, 17)), qPrintable(rig.error()));

    const TestProcessResult run = start(rig);

    QVERIFY(run.started);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    QCOMPARE(flatpakRuns.size(), 1);
    QCOMPARE(flatpakRuns.first().args, installArguments(rig.copyName()));
    QCOMPARE(flatpakRuns.first().cwd, rig.runDir());
    QCOMPARE(rig.leftovers(), QStringList());
}

// These IDs would change if a shell saw them: $HOME would be expanded, and `id` and $(id) would be
// run. The ID is part of the message and of the copy's name, so both ways are covered.
void TestInstallerStub::messageTextPassedUnchanged_data()
{
    QTest::addColumn<QString>("appId");

    QTest::newRow("double quotes") << "com.example.\"Quoted\"";
    QTest::newRow("dollar signs") << "com.example.$HOME$(id)${PATH}";
    QTest::newRow("backquotes") << "com.example.`id`";
    // In the C++ source \\n is a backslash followed by the letter n, not a line break, so this row
    // checks that the stub does not interpret such a pair.
    QTest::newRow("all of them and a backslash") << "com.example.\"$`\\n'";
}

void TestInstallerStub::messageTextPassedUnchanged()
{
    QFETCH(QString, appId);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.appId = appId;
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(3000, 19)), qPrintable(rig.error()));

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    const QString message = kInstalledText.arg(appId);
    QVERIFY(QString::fromUtf8(run.err).contains(message));
    const QList<FakeTool::Run> windows = FakeTool::runs(rig.xmessageRecord());
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().args, xmessageArguments(message));
    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    QCOMPARE(flatpakRuns.size(), 1);
    // The copy's name carries the same characters, so the file has to be created, handed over and
    // removed under that odd name.
    QCOMPARE(flatpakRuns.first().args, installArguments(QStringLiteral(".fpinstaller_") + appId));
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::slashInAppIdKeepsCopyInPlace()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.appId = QStringLiteral("../outside/com.example.Demo");
    // Taken as a path, ".fpinstaller_../outside/com.example.Demo" begins with a folder called
    // ".fpinstaller_..". That folder is made here, so the first step of such a path would exist
    // and a stub that kept the slashes could get into it; it must still be empty at the end.
    QVERIFY(QDir(rig.runDir()).mkdir(QStringLiteral(".fpinstaller_..")));
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(3000, 23)), qPrintable(rig.error()));

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    QCOMPARE(flatpakRuns.size(), 1);
    // Each slash has become an underscore, so the copy is a plain file name in the directory the
    // stub runs from.
    QCOMPARE(flatpakRuns.first().args,
        installArguments(QStringLiteral(".fpinstaller_.._outside_com.example.Demo")));
    QVERIFY(!QFileInfo::exists(rig.path("outside")));
    QCOMPARE(QDir(rig.runDir() + QStringLiteral("/.fpinstaller_.."))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
        QStringList());
}

void TestInstallerStub::unwritableDirectoryUsesPrivateDirectory_data()
{
    QTest::addColumn<TmpDirChange>("tmpDir");
    QTest::addColumn<int>("exitCode");

    // The first two rows must install from a private directory in the expected place. In the third
    // neither the working directory nor $TMPDIR can be written to, and the stub has to report that
    // and end with 1.
    QTest::newRow("under TMPDIR") << TmpDirChange(rigTmpDir) << 0;
    QTest::newRow("under /tmp without TMPDIR") << TmpDirChange(tmpDirUnset) << 0;
    QTest::newRow("TMPDIR unusable too") << TmpDirChange(tmpDirMissing) << 1;
}

void TestInstallerStub::unwritableDirectoryUsesPrivateDirectory()
{
    QFETCH(TmpDirChange, tmpDir);
    QFETCH(int, exitCode);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useScriptFlatpak(QStringLiteral("cp -- \"$last\" \"$here/flatpak.bundle\""));
    const QByteArray payload = randomBytes(50000, 29);
    QVERIFY2(rig.build(payload), qPrintable(rig.error()));

    const QString readOnly = rig.path("read-only");
    QVERIFY(QDir().mkpath(readOnly));
    // Reading and entering stay allowed, since the stub must be able to run in the directory; only
    // writing is taken away.
    QVERIFY(QFile::setPermissions(readOnly,
        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    QProcessEnvironment environment = rig.environment();
    // Called before the run, as it changes the environment that the run gets, and returns where
    // the private directory should then appear.
    const QString base = tmpDir(rig, environment);
    // root writes anywhere; without these capabilities the directory's modes hold for it too.
    QString program = rig.installer();
    QStringList arguments;
    if (geteuid() == 0) {
        program = QStringLiteral("setpriv");
        // A program executed by root gets its capabilities back, but only those that are still in
        // the bounding set. That is why they are dropped from that set; setpriv then runs the
        // installer in its own place.
        arguments
            = QStringList { QStringLiteral("--bounding-set=-dac_override,-dac_read_search,-fowner"),
                  QStringLiteral("--"), rig.installer() };
    }
    const TestProcessResult run
        = runTestProcessInEnvironment(program, arguments, readOnly, environment);
    // Put back before the first check that can leave the function, so the rig's folder can be
    // removed even if a check fails.
    QFile::setPermissions(readOnly, QFile::permissions(readOnly) | QFile::WriteOwner);

    QVERIFY(run.started);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == exitCode, qPrintable(outcome(run)));
    QCOMPARE(QDir(readOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
    if (exitCode != 0) {
        QVERIFY(!QFileInfo::exists(rig.path("tools/flatpak.args")));
        const QString message = QStringLiteral("Critical Error\n\nFailed to open \"%1\" for "
                                               "writing, aborting.")
                                    .arg(rig.copyName());
        QVERIFY(QString::fromUtf8(run.err).contains(message));
        QCOMPARE(FakeTool::runs(rig.xmessageRecord()).first().args, xmessageArguments(message));
        return;
    }
    const QStringList args = rig.captured("args").split(QLatin1Char('\n'));
    // The first four arguments are as usual; the last one is now a full path instead of a bare
    // name and is taken apart below.
    QCOMPARE(args.mid(0, 4), installArguments(QString()).mid(0, 4));
    const QFileInfo copy(args.value(4));
    QCOMPARE(copy.fileName(), rig.copyName());
    // The private directory's name goes on with a dot after ".fpinstaller", while the copy in it
    // has an underscore there and keeps its usual name.
    QVERIFY2(
        copy.path().startsWith(base + QStringLiteral("/.fpinstaller.")), qPrintable(copy.path()));
    // Only the owner may enter the directory, which matters under /tmp, where other users can
    // write as well.
    QCOMPARE(rig.captured("dirmode"), QStringLiteral("700"));
    QCOMPARE(rig.captured("mode"), QStringLiteral("600"));
    QVERIFY(readFile(rig.path("tools/flatpak.bundle")) == payload);
    // The directory must be gone, not just the copy in it. In the row that uses /tmp this is the
    // check that sees it, since leftovers() looks only inside the rig.
    QVERIFY(!QFileInfo::exists(copy.path()));
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::failedWriteRemovesCopy()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(200000, 37)), qPrintable(rig.error()));

    // A file size limit stops the copy half-way.
    const TestProcessResult run = rig.run(QStringLiteral("prlimit"),
        { QStringLiteral("--fsize=100000"), QStringLiteral("--"), rig.installer() });
    // Going over the limit also raises SIGXFSZ, which ends a process by default. A normal exit
    // shows that the stub got past the signal, and could report the failed write and remove the
    // half copy.
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 1, qPrintable(outcome(run)));
    QVERIFY(!QFileInfo::exists(rig.flatpakRecord()));
    const QString message
        = QStringLiteral("Critical Error\n\nFailed to write \"%1\", aborting.").arg(rig.copyName());
    QVERIFY(QString::fromUtf8(run.err).contains(message));
    QCOMPARE(FakeTool::runs(rig.xmessageRecord()).size(), 1);
    QCOMPARE(FakeTool::runs(rig.xmessageRecord()).first().args, xmessageArguments(message));
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::needsNoNewCLibrary_data()
{
    QTest::addColumn<QString>("compiler");

    QTest::newRow("musl, static") << "/usr/bin/musl-gcc";
    QTest::newRow("glibc") << "/usr/bin/gcc";
}

void TestInstallerStub::needsNoNewCLibrary()
{
    QFETCH(QString, compiler);

    if (!QFileInfo(compiler).isExecutable())
        CF_SKIP_SETUP("this compiler is not installed");
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.compiler = compiler;
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(3000, 53)), qPrintable(rig.error()));

    // readelf lists the program headers, where an INTERP entry names the dynamic loader, and
    // objdump lists the dynamic symbols with the library versions they ask for.
    const TestProcessResult headers = runTestProcess(
        QStringLiteral("readelf"), { QStringLiteral("-lW"), rig.installer() }, rig.runDir());
    QCOMPARE(headers.exitCode, 0);
    const TestProcessResult symbols = runTestProcess(
        QStringLiteral("objdump"), { QStringLiteral("-T"), rig.installer() }, rig.runDir());
    if (InstallerTemplate::compiler(compiler).staticLink) {
        // No program interpreter: nothing of the system's C library is used.
        QVERIFY2(!headers.out.contains("INTERP"), headers.out.constData());
    } else {
        // The README's promise: on x86-64 no glibc newer than 2.2.5, the first x86-64 one;
        // elsewhere none newer than the building machine's.
#ifdef Q_PROCESSOR_X86_64
        const QVersionNumber newest(2, 2, 5);
#else
        const QVersionNumber newest
            = QVersionNumber::fromString(QLatin1String(gnu_get_libc_version()));
#endif
        // Takes "2.2.5" out of "GLIBC_2.2.5"; names without digits after the underscore do not
        // match. QVersionNumber compares part by part as numbers, so 2.14 counts as newer than
        // 2.2.5, which a comparison as text would get wrong.
        const QRegularExpression version(QStringLiteral("GLIBC_(\\d+(?:\\.\\d+)*)"));
        QRegularExpressionMatchIterator it = version.globalMatch(QString::fromLatin1(symbols.out));
        int versions = 0;
        for (; it.hasNext(); ++versions) {
            const QRegularExpressionMatch match = it.next();
            QVERIFY2(QVersionNumber::fromString(match.captured(1)) <= newest,
                qPrintable(
                    match.captured() + QStringLiteral(" is newer than ") + newest.toString()));
        }
        // Guards against passing with nothing examined, for instance when objdump printed no
        // symbols.
        QVERIFY2(versions > 0, symbols.out.constData());
    }
    // Runs the finished program both ways, as the right symbols alone do not show that a stub
    // built with this compiler works.
    const TestProcessResult check = rig.run(rig.installer(), { QStringLiteral("--check") });
    QCOMPARE(check.exitStatus, QProcess::NormalExit);
    QVERIFY2(check.exitCode == 0, qPrintable(outcome(check)));
    const TestProcessResult install = rig.run();
    QVERIFY2(install.exitCode == 0, qPrintable(outcome(install)));
    QCOMPARE(FakeTool::runs(rig.flatpakRecord()).size(), 1);
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::commandLineOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Damage>("damage"); // done to the self-installing file; null: none
    QTest::addColumn<Plant>("plant"); // put at out.flatpak; null: nothing
    QTest::addColumn<Plant>("untouched"); // what must hold of it afterwards
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // in standard output; %sum: the bundle's SHA-256
    QTest::addColumn<QString>("errors"); // in standard error
    QTest::addColumn<QString>("installScope"); // the scope flatpak was run with; empty: not run
    QTest::addColumn<bool>("extracted"); // out.flatpak holds the bundle afterwards

    // Qt Test checks that the value put into a row has exactly the column's type. A bare nullptr
    // or the name of a function has another one, hence these typed constants and the Plant(...)
    // and Damage(...) conversions in the rows.
    const Damage intact = nullptr;
    const Plant nothingThere = nullptr;
    const Plant noCheck = nothingToCheck;
    const QString usage = QStringLiteral("Usage: ");
    const QString none;
    const QStringList check { QStringLiteral("--check") };
    const QStringList extract { QStringLiteral("--extract"), QStringLiteral("out.flatpak") };
    const QString system = QStringLiteral("--system");
    const QString user = QStringLiteral("--user");
    const QString exists = QStringLiteral(
        "Failed to open \"out.flatpak\" for writing: it already exists, aborting.");
    const QString isLink
        = QStringLiteral("Failed to open \"out.flatpak\" for writing: it is a link, aborting.");
    const QString damaged
        = QStringLiteral("The installer file is damaged or incomplete, aborting.");

    // The exit codes follow one scheme: 0 when the request was carried out, 1 when the file is
    // damaged or the target cannot be written, 2 when the command line is wrong. An empty text in
    // a row means that nothing is asked of that stream.
    QTest::newRow("--help") << QStringList { QStringLiteral("--help") } << intact << nothingThere
                            << noCheck << 0 << usage << none << none << false;
    QTest::newRow("--help after a scope")
        << QStringList { user, QStringLiteral("--help") } << intact << nothingThere << noCheck << 0
        << usage << none << none << false;
    QTest::newRow("--check, intact")
        << check << intact << nothingThere << noCheck << 0
        << QStringLiteral("com.example.Demo: intact, 70000 bytes, SHA-256 %sum.") << none << none
        << false;
    QTest::newRow("--check, a byte changed")
        << check << Damage(flipPayloadByte) << nothingThere << noCheck << 1
        << QStringLiteral("com.example.Demo: damaged or incomplete: SHA-256 ") << none << none
        << false;
    QTest::newRow("--check, a byte cut off")
        << check << Damage(cutLastByte) << nothingThere << noCheck << 1
        << QStringLiteral("com.example.Demo: damaged or incomplete: ") << none << none << false;
    QTest::newRow("--extract FILE")
        << extract << intact << nothingThere << noCheck << 0
        << QStringLiteral("bundle written to out.flatpak, 70000 bytes, SHA-256 %sum.") << none
        << none << true;
    QTest::newRow("--extract=FILE")
        << QStringList { QStringLiteral("--extract=out.flatpak") } << intact << nothingThere
        << noCheck << 0 << QStringLiteral("bundle written to out.flatpak") << none << none << true;
    // A name that is already taken is refused, unlike the stub's own copy, whose name is simply
    // cleared: here the file belongs to the user.
    QTest::newRow("--extract onto an existing file")
        << extract << intact << Plant(ownFile) << Plant(ownFileUnchanged) << 1 << none << exists
        << none << false;
    QTest::newRow("--extract through a link to a file")
        << extract << intact << Plant(linkToFile) << Plant(linkedFileUnchanged) << 1 << none
        << isLink << none << false;
    QTest::newRow("--extract through a dangling link")
        << extract << intact << Plant(danglingLink) << Plant(nothingMadeAtTarget) << 1 << none
        << isLink << none << false;
    QTest::newRow("--extract into a missing folder")
        << QStringList { QStringLiteral("--extract"), QStringLiteral("gone/out.flatpak") } << intact
        << nothingThere << noCheck << 1 << none
        << QStringLiteral("Failed to open \"gone/out.flatpak\" for writing: No such file or "
                          "directory, aborting.")
        << none << false;
    QTest::newRow("--extract given twice")
        << (QStringList { QStringLiteral("--extract"), QStringLiteral("first.flatpak") } + extract)
        << intact << nothingThere << noCheck << 2 << none
        << QStringLiteral("conflicting options: --extract") << none << false;
    QTest::newRow("--extract FILE, then the end of the options")
        << (extract + QStringList { QStringLiteral("--") }) << intact << nothingThere << noCheck
        << 0 << QStringLiteral("bundle written to out.flatpak") << none << none << true;
    // "--" is not taken as a file name, so an --extract right before it counts as having none.
    QTest::newRow("--extract with the end of the options for a name")
        << QStringList { QStringLiteral("--extract"), QStringLiteral("--") } << intact
        << nothingThere << noCheck << 2 << none
        << QStringLiteral("a file name must follow: --extract") << none << false;
    // After "--" nothing is an option any more, so --check is a stray argument here and not an
    // action.
    QTest::newRow("an argument after the end of the options")
        << QStringList { QStringLiteral("--"), QStringLiteral("--check") } << intact << nothingThere
        << noCheck << 2 << none << QStringLiteral("unexpected argument: --check") << none << false;
    QTest::newRow("--user, then the end of the options")
        << QStringList { user, QStringLiteral("--") } << intact << nothingThere << noCheck << 0
        << none << none << user << false;
    QTest::newRow("--extract, a byte changed") << extract << Damage(flipPayloadByte) << nothingThere
                                               << noCheck << 1 << none << damaged << none << false;
    QTest::newRow("--extract without a file name")
        << QStringList { QStringLiteral("--extract") } << intact << nothingThere << noCheck << 2
        << none << QStringLiteral("a file name must follow: --extract") << none << false;
    QTest::newRow("unknown option")
        << QStringList { QStringLiteral("--force") } << intact << nothingThere << noCheck << 2
        << none << QStringLiteral("unknown option: --force") << none << false;
    QTest::newRow("stray argument")
        << QStringList { QStringLiteral("install") } << intact << nothingThere << noCheck << 2
        << none << QStringLiteral("unexpected argument: install") << none << false;
    QTest::newRow("two actions") << (check + extract) << intact << nothingThere << noCheck << 2
                                 << none << QStringLiteral("conflicting options: --extract") << none
                                 << false;
    QTest::newRow("both scopes") << QStringList { user, system } << intact << nothingThere
                                 << noCheck << 2 << none
                                 << QStringLiteral("conflicting options: --system") << none
                                 << false;
    QTest::newRow("--user") << QStringList { user } << intact << nothingThere << noCheck << 0
                            << none << none << user << false;
    QTest::newRow("--system") << QStringList { system } << intact << nothingThere << noCheck << 0
                              << none << none << system << false;
    // Naming the same scope twice contradicts nothing and is accepted, whereas two different
    // scopes, or --extract twice, are refused.
    QTest::newRow("--user twice") << QStringList { user, user } << intact << nothingThere << noCheck
                                  << 0 << none << none << user << false;
}

// The second line of --check is compared as a whole, so each row holds the complete sentence.
void TestInstallerStub::checkNamesKey_data()
{
    QTest::addColumn<QString>("fingerprint"); // compiled in; empty: none
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("line"); // the whole second line of --check

    const QString fingerprint = QStringLiteral("495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D");
    QTest::newRow("unsigned") << QString() << QString()
                              << QStringLiteral("com.example.Demo: not signed; flatpak installs it "
                                                "without checking a signature.");
    QTest::newRow("signed") << fingerprint << QStringLiteral("Test <t@example.org>")
                            << QStringLiteral("com.example.Demo: signed with key %1 (Test "
                                              "<t@example.org>); flatpak checks the signature on "
                                              "install.")
                                   .arg(fingerprint);
    QTest::newRow("signed, the key without a user ID")
        << fingerprint << QString()
        << QStringLiteral(
               "com.example.Demo: signed with key %1; flatpak checks the signature on install.")
               .arg(fingerprint);
    // A user ID is the key owner's text: quotes, a backslash and printf's conversions must
    // reach the output as they are, neither breaking the compile line nor read as a format.
    const QString odd = QStringLiteral("A \"quoted\" \\ %s %n ü <a@example.org>");
    QTest::newRow("user ID with quotes, backslash and % signs")
        << fingerprint << odd
        << QStringLiteral(
               "com.example.Demo: signed with key %1 (%2); flatpak checks the signature on "
               "install.")
               .arg(fingerprint, odd);
}

void TestInstallerStub::checkNamesKey()
{
    QFETCH(QString, fingerprint);
    QFETCH(QString, userId);
    QFETCH(QString, line);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    rig.keyFingerprint = fingerprint;
    rig.keyUserId = userId;
    QVERIFY2(rig.build(randomBytes(5000, 7)), qPrintable(rig.error()));
    const TestProcessResult run = rig.run(rig.installer(), { QStringLiteral("--check") });
    QVERIFY2(run.exitStatus == QProcess::NormalExit && run.exitCode == 0, qPrintable(outcome(run)));
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2, run.out.constData());
    // The first line must report an intact file; only then is the line about the key looked at.
    QVERIFY2(lines.at(0).contains(QLatin1String(": intact, ")), run.out.constData());
    QCOMPARE(lines.at(1), line);
}

void TestInstallerStub::commandLineOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(Damage, damage);
    QFETCH(Plant, plant);
    QFETCH(Plant, untouched);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QString, installScope);
    QFETCH(bool, extracted);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    const QByteArray payload = randomBytes(70000, 41);
    QVERIFY2(rig.build(payload), qPrintable(rig.error()));
    // Computed with Qt's own SHA-256, independently of the stub and of the sha256sum that gave the
    // built-in value.
    const QString sum = QString::fromLatin1(
        QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());

    const QString out = rig.runDir() + QStringLiteral("/out.flatpak");
    const QString target = rig.path("precious");
    // A row either plants an entry or expects an extracted file, never both, so out.flatpak is in
    // the list at most once.
    QStringList entries; // expected in the run directory afterwards
    // The damage is done after build(), so the stub still has the digest and length of the
    // undamaged payload compiled in.
    if (damage)
        QVERIFY(damage(rig.installer()));
    if (plant) {
        QVERIFY(plant(out, target));
        entries << QStringLiteral("out.flatpak");
    }
    if (extracted)
        entries << QStringLiteral("out.flatpak");

    const TestProcessResult run = rig.run(rig.installer(), arguments);
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == exitCode, qPrintable(outcome(run)));
    const QString standardOutput = QString::fromUtf8(run.out);
    const QString standardError = QString::fromUtf8(run.err);
    // %sum in a row stands for the digest that is known only here. An empty expectation is
    // contained in every text and so always holds.
    QVERIFY2(standardOutput.contains(QString(output).replace(QLatin1String("%sum"), sum)),
        qPrintable(standardOutput));
    QVERIFY2(standardError.contains(errors), qPrintable(standardError));
    // A wrong command line is answered with the usage text on standard error, while --help prints
    // it on standard output.
    if (exitCode == 2)
        QVERIFY2(standardError.contains(QLatin1String("Usage: ")), qPrintable(standardError));

    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    if (installScope.isEmpty()) {
        QVERIFY(flatpakRuns.isEmpty());
        // The command-line modes answer on the terminal only, no window.
        QVERIFY(FakeTool::runs(rig.xmessageRecord()).isEmpty());
    } else {
        QCOMPARE(flatpakRuns.size(), 1);
        QStringList expected = installArguments(rig.copyName());
        // Index 2 is the scope in installArguments(), which otherwise expects --system.
        expected[2] = installScope;
        QCOMPARE(flatpakRuns.first().args, expected);
    }

    // The complete listing must match, so a temporary file that --extract left behind would be
    // found too. QDir::System is needed to see a planted link that dangles.
    QCOMPARE(QDir(rig.runDir())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        entries);
    QCOMPARE(rig.leftovers(), QStringList());
    if (extracted) {
        QVERIFY(readFile(out) == payload);
        QVERIFY(!QFileInfo(out).isExecutable());
    }
    // Rows that plant nothing still carry nothingToCheck(), so this pointer is never null, unlike
    // damage and plant.
    QVERIFY(untouched(out, target));
}

void TestInstallerStub::installScope_data()
{
    QTest::addColumn<int>("builtIn"); // FLATPAK_INSTALL_USER as built; -1: left out
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("scope");

    // Without an option the built-in scope decides, and a stub built without one installs for all
    // users. An option on the command line wins over the built-in value in both directions.
    QTest::newRow("built without a scope") << -1 << ""
                                           << "--system";
    QTest::newRow("built for all users") << 0 << ""
                                         << "--system";
    QTest::newRow("built per user") << 1 << ""
                                    << "--user";
    QTest::newRow("built per user, --system given") << 1 << "--system"
                                                    << "--system";
    QTest::newRow("built for all users, --user given") << 0 << "--user"
                                                       << "--user";
}

void TestInstallerStub::installScope()
{
    QFETCH(int, builtIn);
    QFETCH(QString, option);
    QFETCH(QString, scope);

    StubRig rig;
    QVERIFY(rig.isValid());
    rig.userScope = builtIn;
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(5000, 43)), qPrintable(rig.error()));

    const TestProcessResult run
        = rig.run(rig.installer(), option.isEmpty() ? QStringList() : QStringList { option });
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    const QList<FakeTool::Run> flatpakRuns = FakeTool::runs(rig.flatpakRecord());
    QCOMPARE(flatpakRuns.size(), 1);
    QStringList expected = installArguments(rig.copyName());
    expected[2] = scope;
    QCOMPARE(flatpakRuns.first().args, expected);
    // The help names the scope the stub installs into by default.
    const TestProcessResult help = rig.run(rig.installer(), { QStringLiteral("--help") });
    QVERIFY(
        help.out.contains(builtIn == 1 ? "(for the current user unless" : "(for all users unless"));
}

void TestInstallerStub::installedAlready_data()
{
    QTest::addColumn<bool>("withCommit"); // the build found the exported commit
    QTest::addColumn<int>("builtIn"); // FLATPAK_INSTALL_USER
    QTest::addColumn<QString>("info"); // flatpak info's answer, a shell line
    QTest::addColumn<bool>("installs");

    const QString same = QStringLiteral("echo ") + kBuiltCommit;
    const QString other = QStringLiteral("echo ") + QStringLiteral("fedcba9876543210").repeated(4);
    const QString none = QStringLiteral("exit 1");
    QTest::newRow("this build installed") << true << 0 << same << false;
    QTest::newRow("this build installed for the user") << true << 1 << same << false;
    QTest::newRow("an older build installed") << true << 0 << other << true;
    QTest::newRow("not installed") << true << 0 << none << true;
    // Even though flatpak would report the same commit, a stub that knows none has nothing to
    // compare it with; it does not ask and installs.
    QTest::newRow("built without the commit") << false << 0 << same << true;
}

void TestInstallerStub::installedAlready()
{
    QFETCH(bool, withCommit);
    QFETCH(int, builtIn);
    QFETCH(QString, info);
    QFETCH(bool, installs);

    StubRig rig;
    QVERIFY(rig.isValid());
    // Left empty otherwise, which makes compilerArguments() take out both the commit and the ref.
    if (withCommit)
        rig.commit = kBuiltCommit;
    rig.userScope = builtIn;
    // flatpak info answers as the row says and flatpak install succeeds; each call's arguments
    // are kept, one line per call.
    rig.useScriptFlatpak(QStringLiteral("echo \"$*\" >> \"$here/flatpak.calls\"\n"
                                        "if [ \"$1\" = info ]; then %1; fi")
                             .arg(info));
    QVERIFY2(rig.build(randomBytes(5000, 47)), qPrintable(rig.error()));

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    const QString scope = builtIn == 1 ? QStringLiteral("--user") : QStringLiteral("--system");
    QStringList calls;
    // The question comes before any installation and names the same scope, so a package installed
    // for all users does not count for a stub that installs per user. An info call that gives the
    // same commit must be the only call.
    if (withCommit)
        calls << QStringLiteral("info --show-commit %1 app/%2/x86_64/master").arg(scope, kAppId);
    if (installs)
        calls << QStringLiteral("install --bundle %1 -y %2").arg(scope, rig.copyName());
    QCOMPARE(rig.captured("calls").split(QLatin1Char('\n')), calls);
    const QString message = installs
        ? kInstalledText.arg(kAppId)
        : QStringLiteral("Already installed.\n\nThe package %1 is already installed. Use command "
                         "\n\tflatpak run %1 \nto start the application.")
              .arg(kAppId);
    const QList<FakeTool::Run> windows = FakeTool::runs(rig.xmessageRecord());
    QCOMPARE(windows.size(), 1);
    QCOMPARE(windows.first().args, xmessageArguments(message));
    QCOMPARE(rig.leftovers(), QStringList());
}

void TestInstallerStub::signalLeavesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<StandIns>("standIns");
    // The stand-in that hangs until the signal comes; empty: strace holds the stub in its
    // copy instead.
    QTest::addColumn<QString>("hangingTool");
    QTest::addColumn<bool>("copyThere"); // the stub's copy of itself, when the signal comes

    const struct {
        const char *name;
        int number;
    } endings[] = { { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT }, { "SIGHUP", SIGHUP },
        { "SIGQUIT", SIGQUIT }, { "SIGBUS", SIGBUS } };
    // Named through QString: at -O3 GCC 12 took addRow()'s "%s" arguments here for possibly
    // null (-Wformat-overflow), which they never are.
    const auto row = [](const char *signal, const char *moment) {
        // The array returned is a temporary that lives to the end of the statement in which
        // newRow() is called; newRow() makes its own copy of the name.
        return QStringLiteral("%1, %2").arg(QLatin1String(signal), QLatin1String(moment)).toUtf8();
    };
    // Every signal is tried at three moments: while the copy is being written, while flatpak runs
    // on the finished copy, and while the message window is open, when the copy has already been
    // removed.
    for (const auto &sig : endings)
        QTest::newRow(row(sig.name, "copying").constData())
            << sig.number << StandIns(flatpakRuns) << QString() << true;
    for (const auto &sig : endings)
        QTest::newRow(row(sig.name, "flatpak running").constData())
            << sig.number << StandIns(flatpakHangs) << "flatpak" << true;
    for (const auto &sig : endings)
        QTest::newRow(row(sig.name, "message window").constData())
            << sig.number << StandIns(messageWindowHangs) << "xmessage" << false;
}

void TestInstallerStub::signalLeavesNothing()
{
    QFETCH(int, signalNumber);
    QFETCH(StandIns, standIns);
    QFETCH(QString, hangingTool);
    QFETCH(bool, copyThere);

    StubRig rig;
    QVERIFY(rig.isValid());
    QVERIFY(standIns(rig));
    QVERIFY2(rig.build(randomBytes(300000, 31)), qPrintable(rig.error()));

    QProcess stub;
    stub.setWorkingDirectory(rig.runDir());
    stub.setProcessEnvironment(rig.environment());
    if (hangingTool.isEmpty()) {
        // strace holds the stub in its first write, the first piece of the copy, until long
        // after the signal; -D keeps the stub itself the test's child.
        stub.setProgram(QStringLiteral("strace"));
        stub.setArguments({ QStringLiteral("-D"), QStringLiteral("-qq"), QStringLiteral("-o"),
            QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=write"),
            QStringLiteral("-e"), QStringLiteral("inject=write:delay_enter=2s:when=1"),
            rig.installer() });
    } else {
        stub.setProgram(rig.installer());
    }
    stub.start();
    QVERIFY(stub.waitForStarted(30000));
    const QString copy = rig.runDir() + QLatin1Char('/') + rig.copyName();
    QStringList expectedEntries;
    pid_t standIn = 0;
    pid_t standInChild = 0;
    if (hangingTool.isEmpty()) {
        // The copy is created before its first write, which strace is holding up, so once the name
        // exists the stub is in the middle of copying.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copy), 60000);
    } else {
        const QString pidFile = rig.path("tools/") + hangingTool + QStringLiteral(".pid");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(pidFile), 60000);
        standIn = pid_t(readFile(pidFile).trimmed().toLongLong());
        standInChild = pid_t(readFile(rig.path("tools/") + hangingTool + QStringLiteral(".child"))
                                 .trimmed()
                                 .toLongLong());
        // toLongLong() gives 0 for text that is no number. Such a value would also mean something
        // else to kill(), namely a whole process group, so it is ruled out here.
        QVERIFY(standIn > 0 && standInChild > 0);
        QCOMPARE(QFileInfo::exists(copy), copyThere);
        if (!copyThere) {
            // The copy is gone; a file that someone makes at its name now is theirs.
            QVERIFY(writeFile(copy, "someone else's file"));
            expectedEntries << rig.copyName();
        }
    }

    QCOMPARE(::kill(pid_t(stub.processId()), signalNumber), 0);
    QVERIFY(stub.waitForFinished(60000));
    // QProcess reports CrashExit for a process that a signal ended. A stub that cleaned up and
    // then left through exit() would count as a normal exit, and its caller could not tell that it
    // was interrupted.
    QCOMPARE(stub.exitStatus(), QProcess::CrashExit);
    // Ended by that very signal, and without a core file.
    QCOMPARE(stub.exitCode(), signalNumber);
    // Interrupted while copying, the stub must not go on to start flatpak with an unfinished
    // bundle.
    if (hangingTool.isEmpty())
        QVERIFY(!QFileInfo::exists(rig.path("tools/flatpak.ran")));
    QCOMPARE(QDir(rig.runDir())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        expectedEntries);
    QCOMPARE(QDir(rig.tmpDir())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
    if (!expectedEntries.isEmpty())
        QCOMPARE(readFile(copy), QByteArray("someone else's file"));
    // The stand-in and its child ended with the stub, instead of staying behind.
    if (standIn > 0) {
        // Tried again for up to ten seconds, since the processes may take a moment to disappear
        // after the stub has ended.
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(standIn), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!processRunning(standInChild), 10000);
    }
}

void TestInstallerStub::payloadLargerThan2GiB()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    // Notes the length and 16 bytes from each end instead of copying more than 2 GiB; the stub has
    // compared the digest of the whole by then.
    rig.useScriptFlatpak(QStringLiteral("stat -c %s -- \"$last\" > \"$here/flatpak.size\"\n"
                                        "head -c 16 -- \"$last\" > \"$here/flatpak.head\"\n"
                                        "tail -c 16 -- \"$last\" > \"$here/flatpak.tail\""));

    // A sparse bundle: marks at both ends, holes between them.
    const qint64 payloadSize = (qint64(1) << 31) + 4099;
    // Both marks are exactly 16 bytes long, the number that the script's head and tail commands
    // take. The closing line break counts as one of them.
    const QByteArray head = "bundle starts...";
    const QByteArray tail = "...bundle ends.\n";
    const QString payloadFile = rig.path("build/large-bundle");
    {
        // The block ends the life of this QFile, which writes out its buffer and closes it before
        // sha256sum reads the file.
        QFile payload(payloadFile);
        QVERIFY(payload.open(QIODevice::WriteOnly));
        QVERIFY(payload.write(head) == head.size());
        // Enlarging the file leaves a hole that reads as zeros and takes hardly any room on file
        // systems that support it; the closing mark is then written behind it.
        QVERIFY(payload.resize(payloadSize - tail.size()));
        QVERIFY(payload.seek(payloadSize - tail.size()));
        QVERIFY(payload.write(tail) == tail.size());
    }
    const QString checksum = sha256sum(payloadFile);
    QCOMPARE(checksum.size(), 64);
    // Called directly instead of build(), so that the joining can be done by hand below. The
    // length returned is the place where the bundle starts.
    const qint64 headerSize = rig.compileStub(payloadSize, checksum);
    QVERIFY2(headerSize > 0, qPrintable(rig.error()));
    QVERIFY(QFile::rename(rig.path("build/header"), rig.installer()));
    {
        // The same layout as the joining gives, with the holes kept.
        QFile installer(rig.installer());
        QVERIFY(installer.open(QIODevice::ReadWrite));
        QVERIFY(installer.seek(headerSize) && installer.write(head) == head.size());
        QVERIFY(installer.resize(headerSize + payloadSize - tail.size()));
        QVERIFY(installer.seek(headerSize + payloadSize - tail.size()));
        QVERIFY(installer.write(tail) == tail.size());
    }

    const TestProcessResult run = rig.run();
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    QCOMPARE(rig.captured("size").toLongLong(), payloadSize);
    // Read with readFile() and not captured(), which would trim the line break that belongs to the
    // closing mark.
    QCOMPARE(readFile(rig.path("tools/flatpak.head")), head);
    QCOMPARE(readFile(rig.path("tools/flatpak.tail")), tail);
    QCOMPARE(rig.leftovers(), QStringList());
}

// --extract writes a file beside FILE, syncs it to the disk, and only then gives it FILE's name
// with link(), which never replaces an entry: the name never stands for less than the bundle.
void TestInstallerStub::extractSyncedBeforeNamed()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    const QByteArray payload = randomBytes(200000, 57);
    QVERIFY2(rig.build(payload), qPrintable(rig.error()));
    // Kept outside run/, whose listing below must contain nothing but the extracted file.
    const QString trace = rig.path("extract.trace");
    const TestProcessResult run = rig.run(QStringLiteral("strace"),
        { QStringLiteral("-qq"), QStringLiteral("-o"), trace, QStringLiteral("-e"),
            QStringLiteral("trace=openat,open,fsync,fdatasync,link,linkat,rename,renameat,"
                           "renameat2,unlink,unlinkat"),
            rig.installer(), QStringLiteral("--extract"), QStringLiteral("out.flatpak") });
    QVERIFY2(run.exitCode == 0, qPrintable(outcome(run)));
    QCOMPARE(readFile(rig.runDir() + QStringLiteral("/out.flatpak")), payload);
    QCOMPARE(rig.leftovers(), QStringList());
    QCOMPARE(QDir(rig.runDir()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("out.flatpak") });

    // The calls in their order: opening the temporary, syncing that descriptor, naming it.
    const QStringList calls = QString::fromUtf8(readFile(trace)).split(QLatin1Char('\n'));
    // Matches, for example, openat(AT_FDCWD, ".fpextract.1234", O_WRONLY|O_CREAT|O_EXCL, 0600) = 4
    // and takes out the name .fpextract.1234 and the descriptor 4. A failed call returns -1 and
    // does not match, since only digits may follow the equals sign.
    const QRegularExpression opened(
        QStringLiteral("^open(?:at)?\\(.*\"(\\.fpextract\\.\\d+)\".*O_CREAT.*\\)\\s*= (\\d+)$"));
    int openLine = -1;
    QString temporary;
    QString descriptor;
    for (int i = 0; i < calls.size() && openLine < 0; ++i) {
        const QRegularExpressionMatch m = opened.match(calls.at(i));
        if (m.hasMatch()) {
            openLine = i;
            temporary = m.captured(1);
            descriptor = m.captured(2);
        }
    }
    QVERIFY2(openLine >= 0, readFile(trace).constData());
    // The first line after the opening that matches pattern; -1 when none does.
    const auto lineOf = [&](const QString &pattern) {
        const QRegularExpression call(QLatin1Char('^') + pattern);
        for (int i = openLine; i < calls.size(); ++i) {
            if (call.match(calls.at(i)).hasMatch())
                return i;
        }
        return -1;
    };
    // The name contains dots, which would otherwise match any character in the patterns below.
    const QString name = QRegularExpression::escape(temporary);
    // Looks for the very descriptor that the opening returned, so syncing some other file does not
    // count, and neither does a sync that failed.
    const int syncLine = lineOf(QStringLiteral("f(?:data)?sync\\(%1\\)\\s*= 0").arg(descriptor));
    const int linkLine
        = lineOf(QStringLiteral("link(?:at)?\\(.*\"%1\".*\"out\\.flatpak\".*\\)\\s*= 0").arg(name));
    const int unlinkLine = lineOf(QStringLiteral("unlink(?:at)?\\(.*\"%1\".*\\)\\s*= 0").arg(name));
    // A line number of -1 fails these comparisons as well, so a call that is missing is noticed
    // just like one in the wrong place. After link() the file has two names, and removing the
    // temporary one leaves the bundle under the other.
    QVERIFY2(syncLine > openLine, readFile(trace).constData());
    QVERIFY2(linkLine > syncLine, readFile(trace).constData());
    QVERIFY2(unlinkLine > linkLine, readFile(trace).constData());
    // rename() would replace a file that appeared at the name in the meantime. The pattern covers
    // renameat and renameat2 too, as it only fixes the beginning of the line.
    QCOMPARE(lineOf(QStringLiteral("rename")), -1);
}

// Killed while writing (a crash, a power cut as far as names go), --extract leaves no file
// at FILE's name that could pass for the bundle.
void TestInstallerStub::extractKilledLeavesNoFile()
{
    StubRig rig;
    QVERIFY(rig.isValid());
    rig.useFakeFlatpak();
    QVERIFY2(rig.build(randomBytes(300000, 59)), qPrintable(rig.error()));
    QProcess stub;
    stub.setWorkingDirectory(rig.runDir());
    stub.setProcessEnvironment(rig.environment());
    // strace holds the stub in its first write, the first piece of the bundle, until long
    // after the signal; -D keeps the stub itself the test's child.
    stub.setProgram(QStringLiteral("strace"));
    stub.setArguments({ QStringLiteral("-D"), QStringLiteral("-qq"), QStringLiteral("-o"),
        QStringLiteral("/dev/null"), QStringLiteral("-e"), QStringLiteral("trace=write"),
        QStringLiteral("-e"), QStringLiteral("inject=write:delay_enter=2s:when=1"), rig.installer(),
        QStringLiteral("--extract"), QStringLiteral("out.flatpak") });
    stub.start();
    QVERIFY(stub.waitForStarted(30000));
    const QDir run(rig.runDir());
    // Waits for any file in the directory. QDir::Hidden is needed because the temporary's name
    // begins with a dot.
    QTRY_VERIFY_WITH_TIMEOUT(
        !run.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty(), 60000);
    // SIGKILL cannot be caught, so no handler of the stub can tidy up. What protects the name is
    // only that it is given last.
    QCOMPARE(::kill(pid_t(stub.processId()), SIGKILL), 0);
    QVERIFY(stub.waitForFinished(60000));
    // The temporary file may remain after such an end, so just the final name is checked and not
    // the whole directory.
    QVERIFY(!QFileInfo::exists(rig.runDir() + QStringLiteral("/out.flatpak")));
}

QTEST_GUILESS_MAIN(TestInstallerStub)
#include "tst_installerstub.moc"
