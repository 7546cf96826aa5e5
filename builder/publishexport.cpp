#include "publishexport.h"

#include "desktopfileset.h"
#include "gitworktree.h"
#include "publishlint.h"
#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// A build's manifest is a few kilobytes; anything near this is not one.
const qint64 maxManifestSize = 16 * 1024 * 1024;

QString manifestOfBuild(const BuildSettings &settings)
{
    return QDir(settings.buildPath).filePath(QStringLiteral("manifest.json"));
}

// manifest as the linter sees it once the trusted remote stands for an https one: the user
// vouched for it, so it breaks no rule of its own.
QJsonObject withTrustedAsHttps(QJsonObject manifest, const QString &trustedRemote)
{
    if (trustedRemote.isEmpty())
        return manifest;
    QJsonArray modules = manifest.value(QLatin1String("modules")).toArray();
    for (int m = 0; m < modules.size(); ++m) {
        QJsonObject module = modules.at(m).toObject();
        QJsonArray sources = module.value(QLatin1String("sources")).toArray();
        for (int s = 0; s < sources.size(); ++s) {
            QJsonObject source = sources.at(s).toObject();
            if (source.value(QLatin1String("url")).toString() == trustedRemote)
                source.insert(QStringLiteral("url"), QStringLiteral("https://trusted.invalid/"));
            sources.replace(s, source);
        }
        module.insert(QStringLiteral("sources"), sources);
        modules.replace(m, module);
    }
    manifest.insert(QStringLiteral("modules"), modules);
    return manifest;
}

} // namespace

PublishManifest::Result PublishExport::prepare(
    const BuildSettings &settings, const QString &trustedRemote, QString *error)
{
    error->clear();
    QByteArray text;
    const QString builtFile = manifestOfBuild(settings);
    if (readRegularFile(builtFile, maxManifestSize, &text) != FileRead::Read) {
        *error = QStringLiteral("%1 cannot be read: build the project first").arg(builtFile);
        return PublishManifest::Result();
    }
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject()) {
        *error = QStringLiteral("%1 is no manifest: build the project again").arg(builtFile);
        return PublishManifest::Result();
    }
    const QJsonObject built = document.object();

    QHash<QString, PublishManifest::Repository> repositories;
    const QHash<QString, QString> branches = PublishManifest::localGitBranches(built);
    for (auto it = branches.constBegin(); it != branches.constEnd(); ++it) {
        const QString &folder = it.key();
        PublishManifest::Repository repo;
        repo.remoteUrl = GitWorkTree::remoteUrl(folder, PublishManifest::remoteName());
        repo.commit = GitWorkTree::commitOf(folder, it.value());
        const QStringList tags = GitWorkTree::tagsAt(folder, repo.commit);
        // Of several tags, the last by name: "v1.2" after "v1.2-rc1".
        repo.tag = tags.isEmpty() ? QString() : tags.last();
        repo.commitDate = GitWorkTree::commitDate(folder, repo.commit);
        repo.uncommitted = GitWorkTree::changes(folder) != GitWorkTree::Clean;
        repo.pushed
            = GitWorkTree::remoteHasCommit(folder, PublishManifest::remoteName(), repo.commit);
        repositories.insert(folder, repo);
    }
    PublishManifest::Result result
        = PublishManifest::make(built, settings, repositories, trustedRemote);
    // The linter's view of what was made; a rule broken here is a fault of the export itself,
    // but the user is told rather than handed a manifest the store refuses.
    if (result.problems.isEmpty()) {
        const QStringList lint = PublishLint::manifestErrors(
            withTrustedAsHttps(result.manifest, trustedRemote), result.fileName);
        for (const QString &rule : lint)
            result.problems.append(
                QStringLiteral("the manifest breaks the store's rule %1").arg(rule));
    }
    return result;
}

PublishExport::Outcome PublishExport::write(
    const BuildSettings &settings, const QString &dir, const QString &trustedRemote)
{
    Outcome outcome;
    QString error;
    const PublishManifest::Result result = prepare(settings, trustedRemote, &error);
    if (!error.isEmpty()) {
        outcome.status = NoBuild;
        outcome.error = error;
        return outcome;
    }
    outcome.notes = result.notes;
    if (!result.problems.isEmpty()) {
        outcome.status = NotReady;
        outcome.problems = result.problems;
        return outcome;
    }

    // The same files the build made, with the release the export names.
    AppDesktopInfo info = settings.desktop;
    info.version = result.version;
    info.releaseDate = result.releaseDate;
    QList<DesktopFileSet::File> files;
    const QString command = result.manifest.value(QLatin1String("command")).toString();
    if (DesktopFileSet::write(dir, settings.appId, command, info, &files)
        != DesktopFileSet::Written) {
        outcome.status = NotWritable;
        outcome.error = QStringLiteral("the desktop files cannot be written into %1").arg(dir);
        return outcome;
    }
    // Every file the manifest names must be there now, or a clean build would fail.
    const QJsonArray modules = result.manifest.value(QLatin1String("modules")).toArray();
    for (const QJsonValue &module : modules) {
        const QJsonArray sources = module.toObject().value(QLatin1String("sources")).toArray();
        for (const QJsonValue &source : sources) {
            const QString path = source.toObject().value(QLatin1String("path")).toString();
            if (!path.isEmpty() && !QFileInfo(QDir(dir).filePath(path)).isFile()) {
                outcome.status = NotWritable;
                outcome.error = QStringLiteral("%1 was not made in %2: build the project again")
                                    .arg(path, dir);
                return outcome;
            }
        }
    }

    outcome.manifestFile = QDir(dir).filePath(result.fileName);
    const QByteArray json = QJsonDocument(result.manifest).toJson(QJsonDocument::Indented);
    QFile file;
    if (!openForWriting(file, outcome.manifestFile, false) || file.write(json) != json.size()
        || !file.flush()) {
        outcome.status = NotWritable;
        outcome.error = QStringLiteral("%1 cannot be written").arg(outcome.manifestFile);
        return outcome;
    }
    file.close();
    outcome.status = Written;
    return outcome;
}
