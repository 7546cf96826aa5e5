// The self-installing executable on an older distribution than the one it was built on: the
// builder makes it (fake flatpak-builder and build-bundle, the real stub compiler), and it runs
// inside a Debian 11 tree (glibc 2.31; scripts/make-test-chroot.sh) whose /usr/bin/flatpak is
// a stand-in script. Each stub the build can make here (static with musl, dynamic with glibc)
// must start there, check its bundle and hand the copy to flatpak. Needs root for chroot;
// skipped without it or without the tree.

#include "builderinstance.h"
#include "buildsettings.h"
#include "buildwatch.h"
#include "configurebuilder.h"
#include "demobuildsettings.h"
#include "faketool.h"
#include "ownfiles.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testsetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

namespace {

const QString AppId = QStringLiteral("org.example.OldSystem");
const QString Ref = QStringLiteral("app/org.example.OldSystem/x86_64/master");
const QString Copy = QStringLiteral(".fpinstaller_org.example.OldSystem");

// flatpak inside the tree: records each call, answers "info" as for a build that is not
// installed, and keeps the bundle it is asked to install (the stub removes its copy).
const char standIn[] = R"(#!/bin/sh
printf '%s\n' "$*" >>"$CF_STANDIN_DIR/calls"
[ "$1" = info ] && exit 1
for last in "$@"; do :; done
cat -- "$last" >"$CF_STANDIN_DIR/received"
)";

QString chrootDir()
{
    const QString dir = qEnvironmentVariable("CF_CHROOT_DIR");
    return dir.isEmpty() ? QStringLiteral("/var/tmp/crateforge-test-chroot/bullseye") : dir;
}

// A bundle's bytes: every byte value, so that a copy that changes any of them shows.
QByteArray payload()
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append(char((i * 7 + i / 256) & 0xff));
    return bytes;
}

} // namespace

class TestOldSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hostProgramDoesNotStart();
    void installerRuns_data();
    void installerRuns();

private:
    // Builds the self-installing executable with the given stub compiler into dir; empty on
    // failure, with the reason in *error.
    QString buildInstaller(const QString &compiler, const QString &dir, QString *error);
    // Runs program (a path inside the tree) there from workDir, with /proc mounted in a mount
    // namespace of its own so that nothing stays mounted.
    TestProcessResult runInTree(
        const QString &workDir, const QString &program, const QStringList &args);

    QString tree;
    QTemporaryDir buildRoot;
    QMap<QString, QString> installers; // compiler -> self-installing executable
};

void TestOldSystem::initTestCase()
{
    if (geteuid() != 0)
        CF_SKIP_SETUP("chroot needs root");
    tree = chrootDir();
    if (!QFileInfo(tree + QStringLiteral("/bin/sh")).isExecutable())
        CF_SKIP_SETUP(
            QStringLiteral("no Debian 11 tree at %1; scripts/make-test-chroot.sh makes it")
                .arg(tree));
    QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty());
    const TestProcessResult glibc = runTestProcess(QStringLiteral("chroot"),
        { tree, QStringLiteral("/usr/bin/ldd"), QStringLiteral("--version") });
    QVERIFY2(glibc.ran && glibc.out.contains("2.31"), glibc.out.constData());

    // The stand-in is written whole and renamed into place, so that a run beside this one
    // never sees half of it.
    const QString flatpak = tree + QStringLiteral("/usr/bin/flatpak");
    QVERIFY(writeFile(flatpak + QStringLiteral(".new"), standIn));
    QVERIFY(QFile::setPermissions(flatpak + QStringLiteral(".new"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther));
    QVERIFY(std::rename(QFile::encodeName(flatpak + QStringLiteral(".new")).constData(),
                QFile::encodeName(flatpak).constData())
        == 0);

    // One build per stub compiler this machine has, shared by the rows.
    QVERIFY(buildRoot.isValid());
    for (const QString &compiler :
        { QStringLiteral("/usr/bin/musl-gcc"), QStringLiteral("/usr/bin/gcc") }) {
        if (!QFileInfo(compiler).isExecutable())
            continue;
        QString error;
        const QString installer
            = buildInstaller(compiler, buildRoot.filePath(QFileInfo(compiler).fileName()), &error);
        QVERIFY2(!installer.isEmpty(), qPrintable(compiler + QStringLiteral(": ") + error));
        // The compiler asked for is the one that made it: only the glibc stub names a loader.
        QCOMPARE(readFile(installer).contains("/lib64/ld-linux-x86-64.so.2"),
            !compiler.endsWith(QLatin1String("musl-gcc")));
        installers.insert(compiler, installer);
    }
}

QString TestOldSystem::buildInstaller(const QString &compiler, const QString &dir, QString *error)
{
    const QString work = dir + QStringLiteral("/work");
    const QString tools = dir + QStringLiteral("/tools");
    QDir().mkpath(work);
    QDir().mkpath(tools);
    // The exported build's ref and commit, as flatpak-builder leaves them in the repository.
    const QString commit = QString::fromLatin1(
        QCryptographicHash::hash(compiler.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString refFile = work + QStringLiteral("/repo/refs/heads/") + Ref;
    // The repository is the builder's own, as a build of its would have left it.
    if (!OwnFiles::claimFolder(work, QStringLiteral("repo")).isEmpty()
        || !QDir().mkpath(QFileInfo(refFile).path())
        || !writeFile(refFile, commit.toLatin1() + '\n')) {
        *error = QStringLiteral("cannot write the ref");
        return QString();
    }
    BuilderInstance builder;
    builder.setBuilderToolPath(FakeTool::install(tools, QStringLiteral("flatpak-builder")));
    const QString flatpak = FakeTool::install(tools, QStringLiteral("flatpak"));
    writeFile(flatpak + QStringLiteral(".fake"),
        "touch-arg=3\ncontent=" + FakeTool::escapedSetting(payload()) + '\n');
    builder.setFlatpakPath(flatpak);
    builder.setInstallerCompilerPath(compiler);

    BuildSettings settings = demoBuildSettings(work, AppId);
    settings.packageFile = work + QStringLiteral("/demo-installer");
    settings.buildExecutable = true;
    configureBuilder(builder, settings);

    BuildWatch watch(&builder);
    builder.startBuild();
    if (!QTest::qWaitFor([&watch]() { return watch.ended(); }, 120000)
        || watch.finishedCount != 1) {
        *error = watch.text() + QLatin1Char('\n')
            + QString::fromUtf8(readFile(work + QStringLiteral("/build_log.txt")));
        return QString();
    }
    return settings.packageFile;
}

TestProcessResult TestOldSystem::runInTree(
    const QString &workDir, const QString &program, const QStringList &args)
{
    const QString inside = QLatin1Char('/') + QDir(tree).relativeFilePath(workDir);
    return runTestProcess(QStringLiteral("unshare"),
        QStringList { QStringLiteral("--mount"), QStringLiteral("--pid"), QStringLiteral("--fork"),
            QStringLiteral("--mount-proc=") + tree + QStringLiteral("/proc"),
            QStringLiteral("chroot"), tree, QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("cd \"$1\" && shift && exec \"$@\""), QStringLiteral("sh"), inside,
            program }
            + args,
        QString(),
        { { QStringLiteral("TMPDIR"), inside }, { QStringLiteral("CF_STANDIN_DIR"), inside } });
}

void TestOldSystem::hostProgramDoesNotStart()
{
    // What the tree is for: a program linked as usual on this machine does not start there.
    // Compiled here with plain gcc, so that a sanitizer build of the tests changes nothing.
    QTemporaryDir run(tree + QStringLiteral("/tmp/crateforge-XXXXXX"));
    QVERIFY(run.isValid());
    QVERIFY(writeFile(run.filePath(QStringLiteral("hello.c")), "int main(void) { return 0; }\n"));
    const TestProcessResult compiled = runTestProcess(QStringLiteral("/usr/bin/gcc"),
        { QStringLiteral("-o"), QStringLiteral("hello"), QStringLiteral("hello.c") }, run.path());
    QVERIFY2(compiled.ran && compiled.exitCode == 0, compiled.err.constData());
    const TestProcessResult result = runInTree(run.path(), QStringLiteral("./hello"), {});
    QVERIFY(result.ran);
    QVERIFY(result.exitCode != 0);
    QVERIFY2(result.err.contains("GLIBC_2.3"), result.err.constData());
}

void TestOldSystem::installerRuns_data()
{
    QTest::addColumn<QString>("compiler");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("calls"); // flatpak's arguments, one call a line
    QTest::addColumn<QString>("output"); // a line the stub prints

    const QString copy = QStringLiteral(" -y ") + Copy;
    for (const char *compiler : { "/usr/bin/musl-gcc", "/usr/bin/gcc" }) {
        const QString name = QString::fromLatin1(compiler).section(QLatin1Char('/'), -1);
        QTest::addRow("%s: install", qPrintable(name))
            << compiler << QStringList()
            << QStringList { QStringLiteral("info --show-commit --system ") + Ref,
                   QStringLiteral("install --bundle --system") + copy }
            << "Starting flatpak to install bundle file...";
        QTest::addRow("%s: --user", qPrintable(name))
            << compiler << QStringList { QStringLiteral("--user") }
            << QStringList { QStringLiteral("info --show-commit --user ") + Ref,
                   QStringLiteral("install --bundle --user") + copy }
            << "Starting flatpak to install bundle file...";
        QTest::addRow("%s: --check", qPrintable(name))
            << compiler << QStringList { QStringLiteral("--check") } << QStringList()
            << QStringLiteral("%1: intact, %2 bytes, SHA-256 %3.")
                   .arg(AppId)
                   .arg(payload().size())
                   .arg(QString::fromLatin1(
                       QCryptographicHash::hash(payload(), QCryptographicHash::Sha256).toHex()));
    }
}

void TestOldSystem::installerRuns()
{
    QFETCH(QString, compiler);
    QFETCH(QStringList, args);
    QFETCH(QStringList, calls);
    QFETCH(QString, output);
    if (!installers.contains(compiler))
        CF_SKIP_SETUP(compiler + QStringLiteral(" is not installed here"));

    QTemporaryDir run(tree + QStringLiteral("/tmp/crateforge-XXXXXX"));
    QVERIFY(run.isValid());
    QVERIFY(
        QFile::copy(installers.value(compiler), run.filePath(QStringLiteral("demo-installer"))));
    const TestProcessResult result
        = runInTree(run.path(), QStringLiteral("./demo-installer"), args);
    const QString said = QString::fromUtf8(result.out + result.err);
    QVERIFY2(result.ran && result.exitCode == 0, qPrintable(said));
    QVERIFY2(said.contains(output), qPrintable(said));

    const QString recorded = QString::fromUtf8(readFile(run.filePath(QStringLiteral("calls"))));
    QCOMPARE(recorded.split(QLatin1Char('\n'), Qt::SkipEmptyParts), calls);
    if (!calls.isEmpty())
        QVERIFY(readFile(run.filePath(QStringLiteral("received"))) == payload());
    // The stub's copy is gone, whatever it did.
    QVERIFY(!QFileInfo::exists(run.filePath(Copy)));
}

QTEST_GUILESS_MAIN(TestOldSystem)
#include "tst_oldsystem_e2e.moc"
