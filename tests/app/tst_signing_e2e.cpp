// Signing with the real gpg, flatpak-builder and flatpak against the local test runtime
// (scripts/make-test-runtime.sh), with throw-away keys in a private GNUPGHOME: a program built
// into a self-installing executable signed with one key names that key in --check, and its
// bundle installs for a user whose home is the test's own, its origin remote checking
// signatures; a fresh commit of the same program, unsigned or signed with another key, in a
// bundle that carries the first key, is refused by flatpak, whose reason reaches the report.

#include "builderinstance.h"
#include "buildsettings.h"
#include "packagetrial.h"
#include "realtoolbuild.h"
#include "testfiles.h"
#include "testgit.h"
#include "testgpg.h"
#include "testprocess.h"
#include "testruntime.h"
#include "trialtext.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.SignFixture");
const QString Ref = QStringLiteral("app/org.crateforge.SignFixture/x86_64/master");
const int BuildTimeout = 900000;
const int TrialTimeout = 300000;

const char fixturePro[] = R"(TEMPLATE = app
CONFIG -= qt
CONFIG += console
TARGET = signfixture
SOURCES += main.c
target.path = $$PREFIX/bin
INSTALLS += target
)";

const char fixtureMain[] = R"(#include <stdio.h>

int main(void)
{
    printf("sign fixture says hello\n");
    return 0;
}
)";

} // namespace

class tst_SigningEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void checkNamesTheKey();
    void signedBundleInstalls();
    void foreignCommitRefused_data();
    void foreignCommitRefused();

private:
    // A per-user installation of its own for each install, so that none sees another's.
    void freshUserInstallation(const QString &name);
    // Installs bundle for the user through the finish page's trial; its report.
    TrialReport installForUser(const QString &bundle, QByteArray *output);
    TestProcessResult flatpak(const QStringList &args) const;

    QTemporaryDir dir;
    TestGpgHome gpgHome;
    QString signer; // the key the build signs with
    QString intruder; // another key of the same keyring
    BuildSettings settings;
    BuilderInstance builder;
};

void tst_SigningEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    QVERIFY(dir.isValid());
    QVERIFY(gpgHome.isValid());
    gpgHome.setForThisProcess();
    signer = gpgHome.generateKey(QStringLiteral("Sign Fixture <signer@example.org>"));
    QVERIFY2(!signer.isEmpty(), qPrintable(gpgHome.error()));
    intruder = gpgHome.generateKey(QStringLiteral("Intruder <intruder@example.org>"));
    QVERIFY2(!intruder.isEmpty(), qPrintable(gpgHome.error()));
    freshUserInstallation(QStringLiteral("first"));

    const QString project = dir.filePath(QStringLiteral("project"));
    QVERIFY(QDir().mkpath(project));
    QVERIFY(writeFile(project + QStringLiteral("/signfixture.pro"), fixturePro));
    QVERIFY(writeFile(project + QStringLiteral("/main.c"), fixtureMain));
    QVERIFY(gitInitAndCommitAll(project));

    settings = realToolBuildSettings(
        project + QStringLiteral("/signfixture.pro"), dir.filePath(QStringLiteral("B")), AppId);
    settings.desktopFiles = false;
    // By long ID, as a settings file may name it; the executable names the whole fingerprint.
    settings.gpgKey = signer.right(16);
    QByteArray failure;
    QVERIFY2(buildWithRealTools(builder, settings, BuildTimeout, &failure), failure.constData());
    QVERIFY(QFileInfo(builder.bundleFile()).isExecutable());
    QVERIFY(QFileInfo(settings.buildPath + QStringLiteral("/signing-key.gpg")).isFile());
}

void tst_SigningEndToEnd::freshUserInstallation(const QString &name)
{
    const QString home = dir.filePath(QStringLiteral("home-") + name);
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));
}

TestProcessResult tst_SigningEndToEnd::flatpak(const QStringList &args) const
{
    return runTestProcess(QStringLiteral("/usr/bin/flatpak"), args, dir.path());
}

TrialReport tst_SigningEndToEnd::installForUser(const QString &bundle, QByteArray *output)
{
    BuildSettings bundleOnly = settings;
    bundleOnly.packageFile = bundle;
    bundleOnly.buildExecutable = !bundle.endsWith(QLatin1String(".flatpak"));
    BuilderInstance source;
    configureRealTools(source, bundleOnly);

    PackageTrial trial;
    QSignalSpy finished(&trial, SIGNAL(trial_finished()));
    trial.setUp(source);
    if (!trial.installForUser()
        || !QTest::qWaitFor([&finished] { return finished.size() == 1; }, TrialTimeout)) {
        *output = "the trial did not start or did not end";
        return TrialReport { true, QStringLiteral("not ended"), {} };
    }
    *output = trial.output();
    return trialReport(trial.action(), trial.outcome(), trial.exitStatus(), trial.exitCode(),
        trial.output(), trial.appId());
}

void tst_SigningEndToEnd::checkNamesTheKey()
{
    const TestProcessResult check
        = runTestProcess(builder.bundleFile(), { QStringLiteral("--check") }, dir.path());
    QVERIFY2(check.succeeded(), check.out.constData());
    QVERIFY2(check.out.contains(QStringLiteral("%1: signed with key %2 (Sign Fixture "
                                               "<signer@example.org>)")
                                    .arg(AppId, signer)
                                    .toUtf8()),
        check.out.constData());
}

void tst_SigningEndToEnd::signedBundleInstalls()
{
    freshUserInstallation(QStringLiteral("signed"));
    QByteArray output;
    const TrialReport report = installForUser(builder.bundleFile(), &output);
    QVERIFY2(!report.failed, output.constData());
    const TestProcessResult info
        = flatpak({ QStringLiteral("info"), QStringLiteral("--user"), AppId });
    QVERIFY2(info.succeeded(), info.err.constData());
    // The remote the bundle's install added checks signatures, with the key it carried.
    const TestProcessResult origin = flatpak({ QStringLiteral("info"), QStringLiteral("--user"),
        QStringLiteral("--show-origin"), AppId });
    QVERIFY2(origin.succeeded(), origin.err.constData());
    const QString remote = QString::fromUtf8(origin.out).trimmed();
    const QByteArray config
        = readFile(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/flatpak/repo/config"));
    const int section = config.indexOf(QStringLiteral("[remote \"%1\"]").arg(remote).toUtf8());
    QVERIFY2(section >= 0, config.constData());
    const int next = config.indexOf("\n[", section + 1);
    const QByteArray remoteConfig = config.mid(section, next < 0 ? -1 : next - section);
    QVERIFY2(remoteConfig.contains("gpg-verify=true"), remoteConfig.constData());
    QVERIFY2(QFileInfo(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/flatpak/repo/")
                 + remote + QStringLiteral(".trustedkeys.gpg"))
                 .isFile(),
        qPrintable(remote));
}

void tst_SigningEndToEnd::foreignCommitRefused_data()
{
    QTest::addColumn<bool>("signWithIntruder");
    QTest::addColumn<QString>("reason"); // flatpak's words

    QTest::newRow("unsigned commit")
        << false << "GPG verification enabled, but no signatures found";
    QTest::newRow("commit signed with another key") << true << "none are in trusted keyring";
}

void tst_SigningEndToEnd::foreignCommitRefused()
{
    QFETCH(bool, signWithIntruder);
    QFETCH(QString, reason);

    // A fresh commit of the same tree, as someone who changed the package would make one;
    // a second signature on the signed commit would not be refused.
    const QString row
        = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    const QString repo = row + QStringLiteral("/repo");
    QVERIFY(QDir().mkpath(row));
    TestProcessResult step = runTestProcess(QStringLiteral("ostree"),
        { QStringLiteral("init"), QStringLiteral("--mode=archive-z2"),
            QStringLiteral("--repo=") + repo });
    QVERIFY2(step.succeeded(), step.err.constData());
    step = flatpak({ QStringLiteral("build-commit-from"), QStringLiteral("--force"),
        QStringLiteral("--src-repo=") + settings.buildPath + QStringLiteral("/repo"), repo, Ref });
    QVERIFY2(step.succeeded(), step.err.constData());
    if (signWithIntruder) {
        step = flatpak({ QStringLiteral("build-sign"), QStringLiteral("--gpg-sign=") + intruder,
            QStringLiteral("--gpg-homedir=") + gpgHome.path(), repo, AppId,
            QStringLiteral("master") });
        QVERIFY2(step.succeeded(), step.err.constData());
    }
    // The bundle carries the signer's key, as the build's own does.
    const QString bundle = row + QStringLiteral("/changed.flatpak");
    step = flatpak({ QStringLiteral("build-bundle"),
        QStringLiteral("--gpg-keys=") + settings.buildPath + QStringLiteral("/signing-key.gpg"),
        repo, bundle, AppId, QStringLiteral("master") });
    QVERIFY2(step.succeeded(), step.err.constData());

    freshUserInstallation(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    QByteArray output;
    const TrialReport report = installForUser(bundle, &output);
    QVERIFY2(report.failed, output.constData());
    QVERIFY2(report.lines.join(QLatin1Char('\n')).contains(reason), output.constData());
    const TestProcessResult info
        = flatpak({ QStringLiteral("info"), QStringLiteral("--user"), AppId });
    QVERIFY(!info.succeeded());
}

QTEST_GUILESS_MAIN(tst_SigningEndToEnd)
#include "tst_signing_e2e.moc"
