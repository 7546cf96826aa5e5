// The program's command line without a display or a terminal: --help, --version, wrong
// commands and options, and settings files the headless build refuses before anything runs.
#include "builderinstance.h"
#include "buildsettings.h"
#include "commandline.h"
#include "headlessbuild.h"
#include "headlessrun.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "testgpg.h"

#include <QMetaEnum>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(CommandLine::ExitStatus)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void helpNamesEveryExitStatus();
    void version();
    void refusedBeforeAnythingRuns_data();
    void refusedBeforeAnythingRuns();
    void argumentsChooseCommandLineOrWizard_data();
    void argumentsChooseCommandLineOrWizard();

private:
    QTemporaryDir tmp;
    QString goodFile;
    // A keyring of the test's own, without keys: no key a file names is among them.
    TestGpgHome gpgHome;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(tmp.isValid());
    QVERIFY(gpgHome.isValid());
    gpgHome.setForThisProcess();
    // A readable settings file whose project is there, for the rows that break something else.
    QVERIFY(QDir().mkpath(tmp.filePath("demo")));
    QVERIFY(writeFile(tmp.filePath("demo/demo.pro"), "TEMPLATE = app\n"));
    BuildSettings settings;
    settings.projectFile = tmp.filePath("demo/demo.pro");
    settings.sourceDir = tmp.filePath("demo");
    settings.buildPath = tmp.filePath("out");
    settings.packageFile = tmp.filePath("out/demo");
    settings.appId = QStringLiteral("com.example.demo");
    settings.runtime = QStringLiteral("org.example.Platform");
    settings.runtimeVersion = QStringLiteral("5.15");
    settings.sdk = QStringLiteral("org.example.Sdk");
    QVERIFY(QDir().mkpath(settings.buildPath));
    goodFile = tmp.filePath("out/crateforge.json");
    QCOMPARE(SettingsFile::write(goodFile, settings), SettingsFile::Ok);
}

void TestCommandLine::helpNamesEveryExitStatus()
{
    for (const QString &option : { QStringLiteral("--help"), QStringLiteral("-h") }) {
        const TestProcessResult run = runHeadless({ option });
        QVERIFY(run.ran);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.err, QByteArray());
        const QString help = QString::fromLocal8Bit(run.out);
        QVERIFY2(
            help.contains(QLatin1String(
                "crateforge build FILE.json [--build-path DIR] [--allow-outside]\n"
                "                        [--executable|--bundle] [--update-url URL] [--verbose]")),
            qPrintable(help));
        // The one option that widens what a settings file may name says what it allows.
        QVERIFY2(help.contains(QLatin1String("--allow-outside   let the file's local sources and "
                                             "icon lie outside its tree")),
            qPrintable(help));
        // Every failure a build can end with has its own status, documented here, and each
        // lies below 126, where no shell or CI system takes it for a signal or a crash.
        const QMetaEnum codes = QMetaEnum::fromType<BuilderInstance::BuilderErrorCode>();
        QSet<int> seen;
        for (int i = 0; i < codes.keyCount(); ++i) {
            const int status
                = HeadlessBuild::exitStatus(BuilderInstance::BuilderErrorCode(codes.value(i)));
            QVERIFY2(status >= 0 && status < 126, codes.key(i));
            QVERIFY2(!seen.contains(status), codes.key(i));
            seen.insert(status);
            const QRegularExpression line(
                QStringLiteral("^ +%1  \\S").arg(status), QRegularExpression::MultilineOption);
            QVERIFY2(line.match(help).hasMatch(), codes.key(i));
        }
        QVERIFY2(help.contains(QLatin1String("--gpg-key KEY     sign with this secret key")),
            qPrintable(help));
        for (const int own : { int(CommandLine::UsageError), int(CommandLine::SettingsRefused),
                 int(CommandLine::SettingsUnreadable), int(CommandLine::SigningKeyMissing) }) {
            QVERIFY(!seen.contains(own));
            QVERIFY(QRegularExpression(
                QStringLiteral("^ +%1  \\S").arg(own), QRegularExpression::MultilineOption)
                        .match(help)
                        .hasMatch());
        }
    }
}

void TestCommandLine::version()
{
    const TestProcessResult run = runHeadless({ QStringLiteral("--version") });
    QVERIFY(run.ran);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QByteArray("crateforge " CF_VERSION "\n"));
}

void TestCommandLine::refusedBeforeAnythingRuns_data()
{
    QTest::addColumn<QStringList>("args");
    // The file's content for the rows that bring their own; empty: the arguments say it all.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<CommandLine::ExitStatus>("status");
    QTest::addColumn<QString>("message");

    const QString file = QStringLiteral("FILE");
    QTest::newRow("unknown command") << QStringList { "package", file } << QByteArray()
                                     << CommandLine::UsageError << "unknown command 'package'";
    QTest::newRow("unknown option") << QStringList { "build", file, "--fast" } << QByteArray()
                                    << CommandLine::UsageError << "fast";
    QTest::newRow("no file") << QStringList { "build" } << QByteArray() << CommandLine::UsageError
                             << "one settings file";
    QTest::newRow("two files") << QStringList { "build", file, file } << QByteArray()
                               << CommandLine::UsageError << "one settings file";
    QTest::newRow("both package kinds")
        << QStringList { "build", file, "--executable", "--bundle" } << QByteArray()
        << CommandLine::UsageError << "exclude each other";
    QTest::newRow("build path without value")
        << QStringList { "build", file, "--build-path" } << QByteArray() << CommandLine::UsageError
        << "build-path";
    // The address goes into every package and file handed out.
    QTest::newRow("web folder as a file URL")
        << QStringList { "build", file, "--update-url", "file:///srv/web" } << QByteArray()
        << CommandLine::UsageError << "--update-url needs the web folder's public address";
    QTest::newRow("web folder with a password")
        << QStringList { "build", file, "--update-url", "https://me:pw@example.org/demo" }
        << QByteArray() << CommandLine::UsageError
        << "--update-url needs the web folder's public address";
    QTest::newRow("missing file") << QStringList { "build", "/nonexistent/crateforge.json" }
                                  << QByteArray() << CommandLine::SettingsUnreadable
                                  << "cannot be read";
    QTest::newRow("damaged") << QStringList { "build", file }
                             << QByteArray("{\"format\": \"crateforge-settings\", \"vers")
                             << CommandLine::SettingsRefused << "is damaged";
    QTest::newRow("other kind of JSON")
        << QStringList { "build", file }
        << QByteArray("{\"app-id\": \"org.example.Demo\", \"modules\": []}")
        << CommandLine::SettingsRefused << "is not a Crateforge settings file";
    QTest::newRow("newer version")
        << QStringList { "build", file }
        << QByteArray("{\"format\": \"crateforge-settings\", \"version\": 99}")
        << CommandLine::SettingsRefused << "newer version of Crateforge";
    QTest::newRow("project not there")
        << QStringList { "build", file }
        << QByteArray("{\"format\": \"crateforge-settings\", \"version\": 1, \"projectFile\": "
                      "\"gone/demo.pro\", \"sourceDir\": \"gone\", \"buildPath\": \".\", "
                      "\"packageFile\": \"demo\", \"appId\": \"com.example.demo\", \"runtime\": "
                      "\"r\", \"runtimeVersion\": \"1\", \"sdk\": \"s\"}")
        << CommandLine::SettingsRefused << "does not exist";
    // The build writes these itself: it would overwrite or delete the package it exported.
    const auto packageIn = [](const char *packageFile) {
        return QByteArray("{\"format\": \"crateforge-settings\", \"version\": 1, "
                          "\"projectFile\": \"demo/demo.pro\", \"sourceDir\": \"demo\", "
                          "\"buildPath\": \"out\", \"packageFile\": \"")
            + packageFile
            + "\", \"appId\": \"com.example.demo\", \"runtime\": \"r\", "
              "\"runtimeVersion\": \"1\", \"sdk\": \"s\"}";
    };
    const auto withKey = [](const char *key) {
        return QByteArray("{\"format\": \"crateforge-settings\", \"version\": 2, "
                          "\"projectFile\": \"demo/demo.pro\", \"sourceDir\": \"demo\", "
                          "\"buildPath\": \"out\", \"packageFile\": \"out/demo\", "
                          "\"appId\": \"com.example.demo\", \"runtime\": \"r\", "
                          "\"runtimeVersion\": \"1\", \"sdk\": \"s\", \"gpgKey\": \"")
            + key + "\"}";
    };
    QTest::newRow("package named as the installer stub")
        << QStringList { "build", file } << packageIn("out/header") << CommandLine::SettingsRefused
        << "would be overwritten by the build's own files (header)";
    QTest::newRow("package named as the log")
        << QStringList { "build", file } << packageIn("out/build_log.txt")
        << CommandLine::SettingsRefused
        << "would be overwritten by the build's own files (build_log.txt)";
    QTest::newRow("--gpg-key not a key's form")
        << QStringList { "build", file, "--gpg-key", "t@example.org" } << QByteArray()
        << CommandLine::UsageError << "--gpg-key takes a key's fingerprint";
    QTest::newRow("--gpg-key not among the secret keys")
        << QStringList { "build", file, "--gpg-key", "495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D" }
        << QByteArray() << CommandLine::SigningKeyMissing
        << "the signing key 495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D is not among your secret "
           "keys";
    QTest::newRow("file's key not among the secret keys")
        << QStringList { "build", file } << withKey("167BADB0863BE41D")
        << CommandLine::SigningKeyMissing
        << "the signing key 167BADB0863BE41D is not among your secret keys";
    QTest::newRow("file's key of the wrong form")
        << QStringList { "build", file } << withKey("--armor") << CommandLine::SettingsRefused
        << "gpgKey \"--armor\": A key is named by its fingerprint";
    QTest::newRow("package inside the repository")
        << QStringList { "build", file } << packageIn("out/repo/demo")
        << CommandLine::SettingsRefused << "would be overwritten by the build's own files (repo)";
}

void TestCommandLine::refusedBeforeAnythingRuns()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, content);
    QFETCH(CommandLine::ExitStatus, status);
    QFETCH(QString, message);

    const QString file = content.isEmpty() ? goodFile : tmp.filePath("row.json");
    if (!content.isEmpty())
        QVERIFY(writeFile(file, content));
    args.replaceInStrings(QStringLiteral("FILE"), file);
    const QString log = tmp.filePath("out/build_log.txt");
    QFile::remove(log);

    const TestProcessResult run = runHeadless(args);
    QVERIFY(run.ran);
    QCOMPARE(run.exitCode, int(status));
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(
        err.startsWith(QLatin1String("crateforge: ")) && err.contains(message), qPrintable(err));
    // Refused before the build: nothing ran, so nothing was logged.
    QVERIFY(!QFile::exists(log));
}

void TestCommandLine::argumentsChooseCommandLineOrWizard_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("commandLine");
    QTest::newRow("none") << QStringList {} << false;
    QTest::newRow("Qt's own option") << QStringList { "-platform", "offscreen" } << false;
    QTest::newRow("help") << QStringList { "--help" } << true;
    QTest::newRow("short help") << QStringList { "-h" } << true;
    QTest::newRow("short version") << QStringList { "-v" } << true;
    QTest::newRow("command") << QStringList { "build", "x.json" } << true;
    QTest::newRow("long option first") << QStringList { "--verbose", "build", "x.json" } << true;
    QTest::newRow("mistyped command") << QStringList { "biuld" } << true;
}

void TestCommandLine::argumentsChooseCommandLineOrWizard()
{
    QFETCH(QStringList, args);
    QFETCH(bool, commandLine);
    QList<QByteArray> bytes { QByteArray("crateforge") };
    for (const QString &arg : args)
        bytes << arg.toLocal8Bit();
    QVector<char *> argv;
    for (QByteArray &arg : bytes)
        argv << arg.data();
    QCOMPARE(CommandLine::wanted(argv.size(), argv.data()), commandLine);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
