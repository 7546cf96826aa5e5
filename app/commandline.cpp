/*
 * Turns the program's arguments into printed text or a build without a window, and into an exit
 * status. wanted() judges by the first argument whether run() is due at all. run() checks the
 * options, reads the settings file, lays the options over it and checks the result before it goes
 * to BuilderInstance and HeadlessBuild. The order matters: a new build path must be in the
 * settings before the tree and package file checks look at them, and an export for publishing
 * follows only a successful build. Messages go to standard error, which leaves standard output to
 * results.
 */
#include "commandline.h"

#include "builderinstance.h"
#include "buildsettings.h"
#include "cmakeprojectreader.h"
#include "configurebuilder.h"
#include "endoflifetext.h"
#include "errortext.h"
#include "gpgkeyring.h"
#include "headlessbuild.h"
#include "installedruntimes.h"
#include "publishexport.h"
#include "runtimechoice.h"
#include "settingsfile.h"
#include "settingstree.h"
#include "webfolder.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cstdio>
#include <cstring>

namespace {

// Writes by length, in the locale's 8-bit encoding. The flush after each call keeps lines sent to
// standard output and standard error in the order they were printed, even when both end up in one
// file, and gets a warning out before a long build starts.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

// Hands back the status as well as printing, so that a check in run() can end in a single return.
// The checks that use it all come before the settings file is read.
int usageError(const QString &message)
{
    print(stderr,
        QStringLiteral("crateforge: %1\nTry 'crateforge --help' for more information.\n")
            .arg(message));
    return CommandLine::UsageError;
}

// The first path of the settings read from file that leads out of the file's tree, with what
// to do about it; empty when none does. A build path given on the command line is the
// user's own choice, as is a package file inside it.
QString outsideTree(
    const BuildSettings &settings, const QString &file, bool buildPathGiven, bool allowOutside)
{
    // The checks run in the order build path, package file, sources, and the first problem found
    // is the one returned.
    const QString tree = SettingsTree::root(file);
    if (!buildPathGiven) {
        const QString problem
            = SettingsTree::outside(QStringLiteral("buildPath"), settings.buildPath, tree);
        if (!problem.isEmpty())
            return problem + QStringLiteral("; build elsewhere with --build-path DIR");
    }
    // With --build-path /tmp/out, the package file is measured against /tmp/out, so
    // /tmp/out/app.flatpak passes although it lies outside the tree. Without the option the tree
    // is the measure.
    const QString packageDir = buildPathGiven ? settings.buildPath : tree;
    const QString package
        = SettingsTree::outside(QStringLiteral("packageFile"), settings.packageFile, packageDir);
    if (!package.isEmpty()) {
        // A package file outside a given build path may still lie in the tree. With the tree
        // /work/app and --build-path /tmp/out, /work/app/app.flatpak fails the first test but
        // passes this one. Without --build-path both tests use the tree and agree.
        const QString inTree
            = SettingsTree::outside(QStringLiteral("packageFile"), settings.packageFile, tree);
        if (!inTree.isEmpty())
            return inTree + QStringLiteral("; the package file must lie inside it");
    }
    // The flag is looked at only here, after the build path and package file were checked: it
    // lifts the check on sources and leaves those two refusals in force.
    if (allowOutside)
        return QString();
    const QString source = SettingsTree::sourceOutside(settings, tree);
    if (!source.isEmpty())
        return source
            + QStringLiteral("; pass --allow-outside if the file is yours and may use it");
    return QString();
}

} // namespace

bool CommandLine::wanted(int argc, char **argv)
{
    // argv[1] may be read as an argument only when argc is at least 2.
    if (argc < 2)
        return false;
    // An empty first argument counts as a command word, because its first character is the
    // terminating zero and not a dash; run() then reports an unknown command. A misspelt long
    // option also counts, since only its two dashes are compared, and so ends in a usage error
    // instead of the wizard. A lone "-" goes to the wizard.
    const char *first = argv[1];
    return first[0] != '-' || std::strncmp(first, "--", 2) == 0 || std::strcmp(first, "-h") == 0
        || std::strcmp(first, "-v") == 0;
}

// CF_VERSION has to be a macro for a string literal, because QStringLiteral accepts nothing else.
QString CommandLine::versionText()
{
    return QStringLiteral("crateforge %1\n").arg(QStringLiteral(CF_VERSION));
}

// The usage part is fixed text. The table of exit statuses below it is put together from the same
// enumerators and the same HeadlessBuild::exitStatus() that name the statuses elsewhere, so a
// changed number shows up here by itself.
QString CommandLine::helpText()
{
    QString text = QStringLiteral(
        "Usage: crateforge\n"
        "       crateforge build FILE.json [--build-path DIR] [--allow-outside]\n"
        "                        [--executable|--bundle] [--update-url URL] [--verbose]\n"
        "                        [--publish DIR [--trust-remote URL]] [--gpg-key KEY]\n"
        "\n"
        "Without arguments, starts the wizard.\n"
        "\n"
        "build FILE.json   builds the project of a settings file (the crateforge.json the\n"
        "                  wizard writes in the build path) without a window or a terminal;\n"
        "                  one line per stage on standard error, the package file's path on\n"
        "                  standard output at the end.\n"
        "\n"
        "The file's build path, package file, local sources and icon must lie inside its\n"
        "tree: the git work tree the file lies in, or else the file's own folder.\n"
        "\n"
        "Options:\n"
        "  --build-path DIR  build in DIR (made when missing) instead of the file's build path\n"
        "  --allow-outside   let the file's local sources and icon lie outside its tree\n"
        "  --executable      make a self-installing executable\n"
        "  --bundle          make a flatpak bundle only\n"
        "  --update-url URL  publish updates from the web folder at URL (https or http), in\n"
        "                    place of the file's updateUrl (\"\" for none): the build path's\n"
        "                    repo/ folder, with ID.flatpakref and ID.flatpakrepo, is made\n"
        "                    ready to upload there, and the package names URL as the origin\n"
        "                    flatpak update fetches newer versions from\n"
        "  --verbose         copy the tools' output to standard error\n"
        "  --gpg-key KEY     sign with this secret key (its fingerprint, or its long key ID)\n"
        "                    instead of the file's; \"none\": unsigned. The bundle then carries\n"
        "                    the public key and installing it checks the signature; a web\n"
        "                    folder's summary is signed too and its two files carry the key.\n"
        "                    gpg's keyring is GNUPGHOME's when it is set\n"
        "  --publish DIR     after the build, export it for publishing into DIR: ID.json\n"
        "                    (the project's git source as its public https origin at the\n"
        "                    commit built) with its desktop entry, metainfo and icon beside\n"
        "                    it; the reasons it is not ready are printed instead\n"
        "  --trust-remote URL  take the origin remote URL as public, whatever its form (a\n"
        "                    mirror or a stand-in of one's own)\n"
        "  -h, --help        show this help\n"
        "  -v, --version     show the version\n"
        "\n"
        "Exit status (all below 126: a status of 126 and above comes from the shell or from\n"
        "a signal, such as 134 for a crash or 137 for a process killed for lack of memory):\n");
    // The map sorts the lines by status, whatever the order of the inserts. It also holds one text
    // per status: insert() replaces an earlier one, so of two codes that share a status only the
    // later text would be shown.
    QMap<int, QString> meanings;
    meanings.insert(Success, QStringLiteral("the package was built"));
    // This list is kept by hand. A new builder error code has to be added here too, or its status
    // is missing from the help.
    const BuilderInstance::BuilderErrorCode buildErrors[] = {
        BuilderInstance::PermissionDenied,
        BuilderInstance::BuildPathMissing,
        BuilderInstance::RepoDirEmpty,
        BuilderInstance::BuildDirEmpty,
        BuilderInstance::ProgramNotFound,
        BuilderInstance::ProgramBusy,
        BuilderInstance::BundleExportFailed,
        BuilderInstance::CompilerFailed,
        BuilderInstance::CompressorFailed,
        BuilderInstance::RepositoryBuildFailed,
        BuilderInstance::ExecutableNotWritten,
        BuilderInstance::SourceNotAFile,
        BuilderInstance::DesktopFilesFailed,
        BuilderInstance::NotOwnFile,
        BuilderInstance::RepositoryUpdateFailed,
        BuilderInstance::SigningKeyFailed,
        BuilderInstance::UnknownError,
    };
    for (const BuilderInstance::BuilderErrorCode code : buildErrors)
        meanings.insert(HeadlessBuild::exitStatus(code), buildErrorLine(code));
    meanings.insert(UsageError, QStringLiteral("unknown command or wrong options"));
    meanings.insert(SettingsRefused,
        QStringLiteral("the settings file is damaged, foreign or from a newer version, names a "
                       "file or folder it may not, its project file is missing, or its package "
                       "file would collide with the build's own files"));
    meanings.insert(SettingsUnreadable, QStringLiteral("the settings file cannot be read"));
    meanings.insert(SigningKeyMissing,
        QStringLiteral("the signing key is not among your secret keys, or gpg cannot list them"));
    meanings.insert(PublishRefused,
        QStringLiteral("the package was built, but --publish wrote nothing: the export is not "
                       "ready (the reasons are on standard error) or cannot be written"));
    // The status is padded on the left to three characters so that the texts line up: 0 becomes "
    // 0" and 64 becomes " 64". The text is filled in last, so a percent sign in it is not taken
    // for a place marker.
    for (auto it = meanings.constBegin(); it != meanings.constEnd(); ++it)
        text += QStringLiteral("  %1  %2\n").arg(it.key(), 3).arg(it.value());
    return text;
}

// Each check of the options and settings returns its own status at once. They all come before
// mkpath(), so a call refused by one of them does not get as far as making the build path.
int CommandLine::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList { QStringLiteral("h"), QStringLiteral("help") });
    const QCommandLineOption version(
        QStringList { QStringLiteral("v"), QStringLiteral("version") });
    const QCommandLineOption buildPath(
        QStringLiteral("build-path"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption executable(QStringLiteral("executable"));
    const QCommandLineOption bundle(QStringLiteral("bundle"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption allowOutside(QStringLiteral("allow-outside"));
    const QCommandLineOption updateUrl(
        QStringLiteral("update-url"), QString(), QStringLiteral("URL"));
    const QCommandLineOption publish(QStringLiteral("publish"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption trustRemote(
        QStringLiteral("trust-remote"), QString(), QStringLiteral("URL"));
    const QCommandLineOption gpgKey(QStringLiteral("gpg-key"), QString(), QStringLiteral("KEY"));
    // The options carry no descriptions because helpText() writes its own. The ones declared with
    // a value name, such as DIR, expect a value; the others are plain switches.
    parser.addOptions({ help, version, buildPath, executable, bundle, verbose, allowOutside,
        publish, trustRemote, updateUrl, gpgKey });
    // parse() hands an error back, where process() would print it and end the program with a
    // status of its own. It comes first, so an unknown option is an error even next to --help.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Looked at before the command words, so "crateforge build --help" prints the help without
    // asking for a file.
    if (parser.isSet(help)) {
        print(stdout, helpText());
        return Success;
    }
    if (parser.isSet(version)) {
        print(stdout, versionText());
        return Success;
    }
    const QStringList words = parser.positionalArguments();
    if (words.isEmpty())
        return usageError(QStringLiteral("no command given"));
    if (words.first() != QLatin1String("build"))
        return usageError(QStringLiteral("unknown command '%1'").arg(words.first()));
    // The count includes the word "build" itself, so 2 means exactly one file.
    if (words.size() != 2)
        return usageError(QStringLiteral("build takes one settings file"));
    if (parser.isSet(executable) && parser.isSet(bundle))
        return usageError(QStringLiteral("--executable and --bundle exclude each other"));
    // The value is used only by the export step, so without --publish it would have no effect.
    if (parser.isSet(trustRemote) && !parser.isSet(publish))
        return usageError(QStringLiteral("--trust-remote goes with --publish"));
    // Joined to the current directory further down, an empty value would mean that directory
    // itself.
    if (parser.isSet(publish) && parser.value(publish).isEmpty())
        return usageError(QStringLiteral("--publish needs a folder"));
    // value() is empty both when the option is absent and when it was given as "". The check can
    // therefore run in either case, but only isSet() tells the two apart when the setting is
    // replaced below.
    bool updateUrlOk = true;
    const QString givenUpdateUrl = WebFolder::urlFromInput(parser.value(updateUrl), &updateUrlOk);
    if (!updateUrlOk)
        return usageError(QStringLiteral("--update-url needs the web folder's public address: an "
                                         "https or http URL with a host, without a user name, "
                                         "password, query or fragment"));
    const QString givenKey = parser.value(gpgKey);
    // The word is compared exactly, in lower case, and is exempt from the test of the key's form.
    const bool unsignedWanted = givenKey == QLatin1String("none");
    if (parser.isSet(gpgKey) && !unsignedWanted && !GpgKeyList::isKeyForm(givenKey))
        return usageError(QStringLiteral("--gpg-key takes a key's fingerprint (40 hexadecimal "
                                         "digits), its long key ID (16) or \"none\""));

    // Made absolute against the working directory, so that the tree is looked up from a full path
    // and the messages show one.
    const QString file = QFileInfo(words.at(1)).absoluteFilePath();
    BuildSettings settings;
    QString reason;
    const SettingsFile::Status status = SettingsFile::read(file, settings, &reason);
    if (status != SettingsFile::Ok) {
        print(stderr,
            QStringLiteral("crateforge: %1\n").arg(SettingsFile::errorText(status, file, reason)));
        // Only a file that could not be read gets the status of its own; every other failure of
        // the read counts as refused.
        return status == SettingsFile::Unreadable ? SettingsUnreadable : SettingsRefused;
    }
    // isFile() is false for a folder too, so a project path that names a folder is refused here as
    // well.
    if (!QFileInfo(settings.projectFile).isFile()) {
        print(stderr,
            QStringLiteral("crateforge: the project file %1 named in %2 does not exist\n")
                .arg(settings.projectFile, file));
        return SettingsRefused;
    }
    if (parser.isSet(buildPath)) {
        // A relative DIR is taken from the working directory, not from the settings file's folder.
        const QString dir
            = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(buildPath)));
        // A package file kept in the build path moves with it.
        const QString inBuildPath = QDir(settings.buildPath).relativeFilePath(settings.packageFile);
        // With the file's build path /p/build, the package /p/build/a.flatpak gives "a.flatpak"
        // and moves to DIR/a.flatpak, while /p/a.flatpak gives "../a.flatpak" and stays. This has
        // to be worked out before the next assignment replaces the old build path.
        if (!inBuildPath.startsWith(QLatin1String("../")) && !QDir::isAbsolutePath(inBuildPath))
            settings.packageFile = dir + QLatin1Char('/') + inBuildPath;
        settings.buildPath = dir;
    }
    // Runs on the settings as changed above, so a package file that moved along with the build
    // path is measured against the new one.
    const QString refusal
        = outsideTree(settings, file, parser.isSet(buildPath), parser.isSet(allowOutside));
    if (!refusal.isEmpty()) {
        print(stderr,
            QStringLiteral("crateforge: the settings file %1 was refused: %2\n")
                .arg(file, refusal));
        return SettingsRefused;
    }
    // The same check as the wizard's: a package named after one of the build's own files
    // would be exported and then overwritten or removed by the build itself.
    const QString packageProblem = packageFileProblem(settings.buildPath, settings.packageFile);
    if (!packageProblem.isEmpty()) {
        print(stderr, QStringLiteral("crateforge: %1\n").arg(packageProblem));
        return SettingsRefused;
    }
    // The wizard asks about programs without an install rule; here the file's answer
    // stands, and what it leaves out is said.
    if (settings.buildSystem == BuildSettings::BuildSystem::Cmake) {
        QStringList left;
        // Only programs the file's installTargets leave out are collected. The result is a
        // warning: the build goes on and its exit status is not touched.
        for (const QString &program : CmakeProjectReader::uninstalledPrograms(
                 CmakeProjectReader::read(settings.projectFile))) {
            if (!settings.installTargets.contains(program))
                left << program;
        }
        if (!left.isEmpty())
            print(stderr,
                QStringLiteral("crateforge: warning: %1 has no install rule in the project and "
                               "is not in the settings file's installTargets: the package will "
                               "not hold it\n")
                    .arg(left.join(QStringLiteral(", "))));
    }
    // At most one of the two switches can be set here, since both together were turned away above.
    // With neither, the file's own choice stands.
    if (parser.isSet(executable))
        settings.buildExecutable = true;
    if (parser.isSet(bundle))
        settings.buildExecutable = false;
    // Tested with isSet() and not by an empty value, so that --update-url "" can clear the file's
    // address.
    if (parser.isSet(updateUrl))
        settings.updateUrl = givenUpdateUrl;
    // An empty key stands for an unsigned build, so "none" also skips the lookup that follows.
    if (parser.isSet(gpgKey))
        settings.gpgKey = unsignedWanted ? QString() : givenKey;
    // A key gpg does not hold would fail the build only after it: checked before it starts.
    if (!settings.gpgKey.isEmpty()) {
        QString gpgError;
        const QList<GpgKey> keys = GpgKeyring::secretKeys(&gpgError);
        // A negative index means not found. The text of gpgError then decides the wording: empty
        // means gpg answered and the key is not there, otherwise the lookup itself failed. Both
        // end in the same status.
        if (GpgKeyList::find(keys, settings.gpgKey) < 0) {
            print(stderr,
                QStringLiteral("crateforge: the signing key %1 %2\n")
                    .arg(settings.gpgKey,
                        gpgError.isEmpty() ? QStringLiteral("is not among your secret keys that "
                                                            "can sign (gpg --list-secret-keys); "
                                                            "build unsigned with --gpg-key none")
                                           : QStringLiteral("cannot be looked up: ") + gpgError));
            return SigningKeyMissing;
        }
    }
    // A runtime at end of life still builds: said, not refused.
    const RuntimeEntry installed
        = installedBranch(installedRuntimeEntries(), settings.runtime, settings.runtimeVersion);
    if (installed.atEndOfLife())
        print(stderr,
            endOfLifeWarning(settings.runtime, settings.runtimeVersion, installed)
                + QLatin1Char('\n'));
    // A script's build path need not be there yet; the builder reports one that cannot be made.
    QDir().mkpath(settings.buildPath);

    // HeadlessBuild is given a pointer to this builder, so the builder is declared first and is
    // destroyed last.
    BuilderInstance builder;
    builder.setBuilderToolPath(QStringLiteral("/usr/bin/flatpak-builder"));
    builder.setFlatpakPath(QStringLiteral("/usr/bin/flatpak"));
    configureBuilder(builder, settings);
    HeadlessBuild build(&builder, parser.isSet(verbose));
    const int built = build.run();
    // A failed build passes its own status on and nothing is exported. Without --publish, a
    // successful one ends here too.
    if (built != Success || !parser.isSet(publish))
        return built;

    const QString publishDir
        = QDir::cleanPath(QDir::current().absoluteFilePath(parser.value(publish)));
    // When --trust-remote was not given, its value is an empty string.
    const PublishExport::Outcome outcome
        = PublishExport::write(settings, publishDir, parser.value(trustRemote));
    // Notes are printed whatever the outcome, ahead of the result or the reasons against it.
    for (const QString &note : outcome.notes)
        print(stderr, QStringLiteral("crateforge: note for publishing: %1\n").arg(note));
    switch (outcome.status) {
    case PublishExport::Written:
        print(stderr, QStringLiteral("Exported for publishing: %1\n").arg(outcome.manifestFile));
        // The bare path goes to standard output, where a script can pick it up; the sentence for
        // the reader goes to standard error.
        print(stdout, outcome.manifestFile + QLatin1Char('\n'));
        return Success;
    case PublishExport::NotReady:
        for (const QString &problem : outcome.problems)
            print(stderr, QStringLiteral("crateforge: not ready to publish: %1\n").arg(problem));
        break;
    case PublishExport::NoBuild:
    case PublishExport::NotWritable:
        print(stderr,
            QStringLiteral("crateforge: not exported for publishing: %1\n").arg(outcome.error));
        break;
    }
    // Reached by every outcome except Written. The package exists by now, so this status has to
    // differ from those of a failed build.
    return PublishRefused;
}
