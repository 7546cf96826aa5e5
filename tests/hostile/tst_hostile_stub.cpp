// Bad input through the self-installing executable: the builder makes a real one (real gcc,
// real strip) for hostile application IDs, and a user runs it without a terminal, with the
// real /usr/bin/flatpak (which refuses the fake bundle) and an xmessage stand-in on PATH.
// Each row checks what the user is told and that nothing outside the folder the installer
// was started from was touched, nor left behind inside it.
#include "builderinstance.h"
#include "buildsettings.h"
#include "buildwatch.h"
#include "configurebuilder.h"
#include "demobuildsettings.h"
#include "faketool.h"
#include "hostilesupport.h"
#include "testfiles.h"
#include "testsetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString PwnedMarker = QStringLiteral("/tmp/cf-hostile-pwned");

// A user's machine in a temporary folder: the build path, the fake flatpak tools of the
// build, the folder the installer is started from, and an xmessage on PATH that records
// each argument vector (each argument ended by NUL, each run by \001).
struct Machine {
    QTemporaryDir tmp;
    QString work, tools, downloads, bin, xmessageRecord;
    BuilderInstance builder;

    bool create(const QString &appId)
    {
        work = tmp.path() + QStringLiteral("/work");
        tools = tmp.path() + QStringLiteral("/tools");
        downloads = tmp.path() + QStringLiteral("/downloads");
        bin = tmp.path() + QStringLiteral("/bin");
        xmessageRecord = tmp.path() + QStringLiteral("/xmessage.record");
        for (const QString &dir : { work, tools, downloads, bin }) {
            if (!QDir().mkpath(dir))
                return false;
        }
        const QByteArray xmessage = "#!/bin/sh\nprintf '%s\\0' \"$@\" >> '"
            + QFile::encodeName(xmessageRecord) + "'\nprintf '\\001' >> '"
            + QFile::encodeName(xmessageRecord) + "'\n";
        if (!writeFile(bin + QStringLiteral("/xmessage"), xmessage)
            || !QFile::setPermissions(bin + QStringLiteral("/xmessage"),
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
        const QString builderTool = FakeTool::install(tools, QStringLiteral("flatpak-builder"));
        // build-bundle REPO BUNDLE APPID: a small file stands in for the bundle.
        const QString flatpak = FakeTool::install(tools, QStringLiteral("flatpak"),
            { { QStringLiteral("touch-arg"), QStringLiteral("3") },
                { QStringLiteral("content"), QStringLiteral("not really a bundle\\n") } });
        if (builderTool.isEmpty() || flatpak.isEmpty())
            return false;
        builder.setBuilderToolPath(builderTool);
        builder.setFlatpakPath(flatpak);
        BuildSettings settings = demoBuildSettings(work, appId);
        settings.buildExecutable = true;
        configureBuilder(builder, settings);
        return true;
    }

    // The argument vectors xmessage was started with, one list per run.
    QList<QStringList> xmessageRuns() const
    {
        QList<QStringList> runs;
        const QList<QByteArray> lines = readFile(xmessageRecord).split('\001');
        for (const QByteArray &line : lines) {
            if (line.isEmpty())
                continue;
            QStringList args;
            const QList<QByteArray> parts = line.split('\0');
            for (int i = 0; i + 1 < parts.size(); ++i) // the last part follows the last NUL
                args << QString::fromUtf8(parts.at(i));
            runs << args;
        }
        return runs;
    }
};

} // namespace

class TestHostileStub : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostileApplicationIds_data();
    void hostileApplicationIds();
};

void TestHostileStub::init()
{
    QFile::remove(PwnedMarker);
}

void TestHostileStub::cleanup()
{
    QFile::remove(PwnedMarker);
}

void TestHostileStub::hostileApplicationIds_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<bool>("damaged"); // one byte cut off the installer before it runs

    const QString touch = QStringLiteral("touch ") + PwnedMarker;
    QTest::newRow("plain") << "com.example.Demo" << false;
    QTest::newRow("slashes leading out of the folder") << "com.example/../../../escape" << false;
    QTest::newRow("quotes and newline") << "com.example.\"q\"\n'x'\\" << false;
    QTest::newRow("command substitution and backquotes")
        << QStringLiteral("com.example.$(%1)`%1`").arg(touch) << false;
    QTest::newRow("300+ characters")
        << QStringLiteral("com.example.") + QString(300, QLatin1Char('y')) << false;
    QTest::newRow("non-ASCII") << QStringLiteral("com.example.D\u00e9mo\u2713") << false;
    QTest::newRow("printf directives") << "com.example.%s%n%n%n" << false;
    QTest::newRow("damaged, hostile name")
        << QStringLiteral("com.example.$(%1)/x").arg(touch) << true;
}

void TestHostileStub::hostileApplicationIds()
{
    QFETCH(QString, appId);
    QFETCH(bool, damaged);

    if (!QFileInfo(QStringLiteral("/usr/bin/flatpak")).isExecutable())
        CF_SKIP_SETUP("flatpak is not installed");
    Machine machine;
    QVERIFY(machine.create(appId));
    BuildWatch watch(&machine.builder);
    machine.builder.startBuild();
    QVERIFY(QTest::qWaitFor([&] { return watch.ended(); }, 120000));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished"));

    // The user downloads the installer and starts it from a file manager: no terminal.
    const QString installer = machine.downloads + QStringLiteral("/demo-installer");
    QByteArray bytes = readFile(machine.work + QStringLiteral("/demo"));
    QVERIFY(bytes.startsWith("\x7f"
                             "ELF"));
    if (damaged)
        bytes.chop(1);
    QVERIFY(writeFile(installer, bytes));
    QVERIFY(
        QFile::setPermissions(installer, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QStringList excluded { machine.work, machine.tools, machine.xmessageRecord };
    const TreeSnapshot before(machine.tmp.path(), excluded);

    QProcess process;
    process.setProgram(installer);
    process.setWorkingDirectory(machine.downloads);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), machine.bin + QStringLiteral(":/usr/bin:/bin"));
    env.insert(QStringLiteral("TMPDIR"), machine.tmp.path() + QStringLiteral("/no-such-tmp"));
    process.setProcessEnvironment(env);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    QVERIFY2(process.waitForFinished(120000), "the installer did not end");
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The fake bundle cannot be installed: the real flatpak refuses it, and the user is told.
    QCOMPARE(process.exitCode(), 1);
    const QString message = damaged
        ? QStringLiteral("The installer file is damaged or incomplete, aborting.")
        : QStringLiteral("Failed to install bundle file.");
    QVERIFY2(errors.contains(message), qPrintable(errors));
    const QList<QStringList> runs = machine.xmessageRuns();
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.first(),
        QStringList({ QStringLiteral("-center"), QStringLiteral("Critical Error\n\n") + message }));

    // Nothing written beside the installer, nothing left behind, nothing run by the name.
    const QStringList touched = before.differences(TreeSnapshot(machine.tmp.path(), excluded));
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(QLatin1Char('\n'))));
    QVERIFY(!QFile::exists(PwnedMarker));
    QCOMPARE(runningChildren(), QList<qint64>());
}

QTEST_GUILESS_MAIN(TestHostileStub)
#include "tst_hostile_stub.moc"
