#include "publishmanifest.h"

#include "storerules.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString fileScheme = QStringLiteral("file://");

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// A git source's folder on this machine; empty for one fetched from elsewhere.
QString localFolderOf(const QJsonObject &source)
{
    if (text(source, "type") != QLatin1String("git"))
        return QString();
    const QString path = text(source, "path");
    if (!path.isEmpty())
        return QDir::cleanPath(path);
    const QString url = text(source, "url");
    if (url.startsWith(fileScheme))
        return QDir::cleanPath(url.mid(fileScheme.size()));
    if (url.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(url);
    return QString();
}

bool isFullCommit(const QString &name)
{
    static const QRegularExpression commit(QStringLiteral("^[0-9a-f]{40}\\z"));
    return commit.match(name).hasMatch();
}

// A host anyone can reach by name: not this machine, not an address, not a name that only
// a local network resolves.
bool isPublicHost(const QString &host)
{
    static const QRegularExpression ipv4(QStringLiteral("^[0-9.]+\\z"));
    static const QStringList localSuffixes = { QStringLiteral(".local"), QStringLiteral(".lan"),
        QStringLiteral(".localdomain"), QStringLiteral(".internal"), QStringLiteral(".home.arpa"),
        QStringLiteral(".localhost"), QStringLiteral(".invalid"), QStringLiteral(".test") };
    const QString name = host.toLower();
    if (!name.contains(QLatin1Char('.')) || name.contains(QLatin1Char(':'))
        || ipv4.match(name).hasMatch())
        return false;
    for (const QString &suffix : localSuffixes) {
        if (name.endsWith(suffix))
            return false;
    }
    return true;
}

QString httpsForm(const QString &host, QString path)
{
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(path);
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QString PublishManifest::remoteName()
{
    return QStringLiteral("origin");
}

QHash<QString, QString> PublishManifest::localGitBranches(const QJsonObject &built)
{
    QHash<QString, QString> folders;
    const QJsonArray modules = built.value(QLatin1String("modules")).toArray();
    for (const QJsonValue &module : modules) {
        const QJsonArray sources = module.toObject().value(QLatin1String("sources")).toArray();
        for (const QJsonValue &source : sources) {
            const QString folder = localFolderOf(source.toObject());
            if (!folder.isEmpty() && !folders.contains(folder))
                folders.insert(folder, text(source.toObject(), "branch"));
        }
    }
    return folders;
}

QString PublishManifest::publicUrl(
    const QString &remoteUrl, const QString &trustedRemote, QString *problem)
{
    problem->clear();
    if (remoteUrl.isEmpty()) {
        *problem = QStringLiteral("the git work tree has no remote called %1: add the public "
                                  "repository with \"git remote add %1 https://...\"")
                       .arg(remoteName());
        return QString();
    }
    if (!trustedRemote.isEmpty() && remoteUrl == trustedRemote)
        return remoteUrl;

    // git's short ssh form, user@host:path, has no scheme.
    static const QRegularExpression scpLike(
        QStringLiteral("^(?:[^@/:]+@)?([^/:\\[\\]]+):(?!//)(.+)\\z"));
    const QRegularExpressionMatch scp = scpLike.match(remoteUrl);
    QString host;
    QString path;
    if (scp.hasMatch() && !remoteUrl.contains(QLatin1String("://"))) {
        host = scp.captured(1);
        path = scp.captured(2);
    } else {
        const QUrl url(remoteUrl, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || scheme.isEmpty() || scheme == QLatin1String("file")) {
            *problem = QStringLiteral("the %1 remote %2 is a folder on this machine, not a "
                                      "public repository")
                           .arg(remoteName(), remoteUrl);
            return QString();
        }
        if (scheme == QLatin1String("http")) {
            *problem = QStringLiteral("the %1 remote %2 is fetched over plain http; the store "
                                      "fetches sources over https")
                           .arg(remoteName(), remoteUrl);
            return QString();
        }
        static const QStringList httpsServed = { QStringLiteral("https"), QStringLiteral("ssh"),
            QStringLiteral("git"), QStringLiteral("git+ssh"), QStringLiteral("ssh+git") };
        if (!httpsServed.contains(scheme)) {
            *problem = QStringLiteral("the %1 remote %2 is not an https URL")
                           .arg(remoteName(), remoteUrl);
            return QString();
        }
        host = url.host();
        path = url.path();
    }
    if (!isPublicHost(host)) {
        *problem = QStringLiteral("the %1 remote %2 is not on a public host")
                       .arg(remoteName(), remoteUrl);
        return QString();
    }
    if (path.isEmpty() || path == QLatin1String("/")) {
        *problem
            = QStringLiteral("the %1 remote %2 names no repository").arg(remoteName(), remoteUrl);
        return QString();
    }
    return httpsForm(host, path);
}

QString PublishManifest::versionOfTag(const QString &tag)
{
    static const QRegularExpression version(QStringLiteral("^[vV]?([0-9][0-9A-Za-z.+~_-]*)\\z"));
    const QRegularExpressionMatch match = version.match(tag);
    return match.hasMatch() ? match.captured(1) : QString();
}

PublishManifest::Result PublishManifest::make(const QJsonObject &built,
    const BuildSettings &settings, const QHash<QString, Repository> &repositories,
    const QString &trustedRemote)
{
    Result result;
    result.fileName = settings.appId + QStringLiteral(".json");
    QJsonObject manifest = built;
    // The store sets the branch itself; one in the manifest is an error there.
    manifest.remove(QStringLiteral("branch"));
    manifest.remove(QStringLiteral("default-branch"));

    const QString desktopFolder
        = QDir::cleanPath(settings.buildPath + QStringLiteral("/desktop-files")) + QLatin1Char('/');
    QString tag;
    QJsonArray modules = manifest.value(QLatin1String("modules")).toArray();
    for (int m = 0; m < modules.size(); ++m) {
        QJsonObject module = modules.at(m).toObject();
        QJsonArray sources = module.value(QLatin1String("sources")).toArray();
        for (int s = 0; s < sources.size(); ++s) {
            QJsonObject source = sources.at(s).toObject();
            const QString type = text(source, "type");
            const QString folder = localFolderOf(source);
            const QString path = text(source, "path");
            if (!folder.isEmpty()) {
                const Repository repo = repositories.value(folder);
                const QString branch = text(source, "branch");
                QString problem;
                const QString url = publicUrl(repo.remoteUrl, trustedRemote, &problem);
                if (!problem.isEmpty())
                    result.problems.append(problem);
                if (repo.commit.isEmpty())
                    result.problems.append(
                        QStringLiteral("the branch %1 of %2 names no commit").arg(branch, folder));
                if (repo.uncommitted)
                    result.problems.append(
                        QStringLiteral("%1 has changes that are not committed").arg(folder));
                if (problem.isEmpty() && !repo.commit.isEmpty() && !repo.pushed)
                    result.problems.append(
                        QStringLiteral("the commit %1 is not on %2 yet: push it (git push %2 %3)")
                            .arg(repo.commit, remoteName(), branch));
                source.remove(QStringLiteral("branch"));
                source.remove(QStringLiteral("path"));
                source.insert(QStringLiteral("url"), url);
                source.insert(QStringLiteral("commit"), repo.commit);
                if (!repo.tag.isEmpty())
                    source.insert(QStringLiteral("tag"), repo.tag);
                if (tag.isEmpty()) {
                    tag = repo.tag;
                    result.releaseDate = repo.commitDate;
                }
            } else if (type == QLatin1String("git")) {
                const QString branch = text(source, "branch");
                if (isFullCommit(branch)) {
                    source.remove(QStringLiteral("branch"));
                    source.insert(QStringLiteral("commit"), branch);
                } else if (!source.contains(QLatin1String("commit"))
                    && !source.contains(QLatin1String("tag"))) {
                    result.problems.append(
                        QStringLiteral("the git source %1 names the branch %2, which moves: "
                                       "give a tag or a full commit")
                            .arg(text(source, "url"), branch));
                }
            } else if (!path.isEmpty()) {
                const QString clean = QDir::cleanPath(path);
                if (type == QLatin1String("file") && clean.startsWith(desktopFolder)) {
                    source.insert(QStringLiteral("path"), QFileInfo(clean).fileName());
                } else {
                    result.problems.append(
                        QStringLiteral("the source %1 is on this machine only: others cannot "
                                       "fetch it (keep the project in a git repository)")
                            .arg(path));
                }
            }
            for (const char *weak : { "md5", "sha1" }) {
                if (source.contains(QLatin1String(weak)))
                    result.problems.append(
                        QStringLiteral("the source %1 is checked by %2; the store takes SHA-256")
                            .arg(text(source, "url").isEmpty() ? path : text(source, "url"),
                                QString::fromLatin1(weak).toUpper()));
            }
            sources.replace(s, source);
        }
        module.insert(QStringLiteral("sources"), sources);
        modules.replace(m, module);
    }
    manifest.insert(QStringLiteral("modules"), modules);
    result.manifest = manifest;

    const AppDesktopInfo &desktop = settings.desktop;
    result.version = desktop.version.trimmed();
    if (result.version.isEmpty())
        result.version = versionOfTag(tag);
    if (!settings.desktopFiles)
        result.problems.append(QStringLiteral(
            "desktop files are not generated, so there is no metainfo; the store needs one"));
    if (desktop.licence.trimmed().isEmpty())
        result.problems.append(QStringLiteral("no licence is chosen for the project"));
    if (desktop.developerName.trimmed().isEmpty())
        result.problems.append(QStringLiteral("no developer name is given"));
    const QUrl homepage(desktop.homepage.trimmed(), QUrl::StrictMode);
    if (desktop.homepage.trimmed().isEmpty())
        result.problems.append(QStringLiteral("no homepage is given"));
    else if (!homepage.isValid() || homepage.host().isEmpty()
        || (homepage.scheme() != QLatin1String("https")
            && homepage.scheme() != QLatin1String("http")))
        result.problems.append(
            QStringLiteral("the homepage %1 is not a web address").arg(desktop.homepage));
    if (result.version.isEmpty())
        result.problems.append(QStringLiteral(
            "no version is known for the release: give one, or tag the commit built"));
    // The sandbox as the store's linter sees it: wide access needs a reason in the
    // submission, other combinations are refused.
    QStringList finishArgs;
    for (const auto &arg : result.manifest.value(QLatin1String("finish-args")).toArray())
        finishArgs.append(arg.toString());
    for (const QString &problem : StoreRules::finishArgsProblems(finishArgs, settings.appId)) {
        if (StoreRules::grantedWithReason(problem))
            result.notes.append(
                QStringLiteral("the store's reviewers ask why the app needs %1 (rule %2)")
                    .arg(problem.section(QStringLiteral(": "), 1),
                        problem.section(QLatin1Char(':'), 0, 0)));
        else
            result.problems.append(
                QStringLiteral("the sandbox breaks the store's rule %1").arg(problem));
    }
    return result;
}
