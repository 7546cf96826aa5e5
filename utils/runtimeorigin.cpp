#include "runtimeorigin.h"

#include "installedruntimes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QUrl>

namespace {

// Files read here are small; anything larger is not what flatpak wrote.
const qint64 maxFileSize = 1024 * 1024;
// A folder beside a local repository may hold anything; only this many .flatpakrepo files in it
// are looked at.
const int maxRepoFiles = 64;

// The public remotes whose .flatpakrepo file is published at a fixed address, recognised by
// their repository URL (host and path) or their collection ID.
struct KnownRemote {
    const char *host;
    const char *path;
    const char *collectionId;
    const char *repoFile;
};

const KnownRemote knownRemotes[] = {
    { "dl.flathub.org", "/repo/", "org.flathub.Stable",
        "https://dl.flathub.org/repo/flathub.flatpakrepo" },
    { "flathub.org", "/repo/", nullptr, "https://dl.flathub.org/repo/flathub.flatpakrepo" },
    { "dl.flathub.org", "/beta-repo/", "org.flathub.Beta",
        "https://dl.flathub.org/beta-repo/flathub-beta.flatpakrepo" },
    { "flathub.org", "/beta-repo/", nullptr,
        "https://dl.flathub.org/beta-repo/flathub-beta.flatpakrepo" },
    // KDE's nightly applications and runtimes.
    { "distribute.kde.org", nullptr, nullptr, "https://distribute.kde.org/kdeapps.flatpakrepo" },
    { "nightly.gnome.org", "/repo/", "org.gnome.Nightly",
        "https://nightly.gnome.org/gnome-nightly.flatpakrepo" },
};

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.read(maxFileSize);
}

// The unescaped value of a key file entry (the escapes GKeyFile writes).
QString unescapedValue(const QString &raw)
{
    QString value;
    value.reserve(raw.size());
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            value += c;
            continue;
        }
        const QChar next = raw.at(++i);
        if (next == QLatin1Char('s'))
            value += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            value += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            value += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            value += QLatin1Char('\r');
        else
            value += next;
    }
    return value;
}

// The plain (not localised) keys of one group of a key file, as flatpak and ostree write them.
QMap<QString, QString> keyFileGroup(const QString &path, const QString &group)
{
    QMap<QString, QString> entries;
    const QList<QByteArray> lines = readSmallFile(path).split('\n');
    bool inGroup = false;
    for (const QByteArray &rawLine : lines) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const int end = line.lastIndexOf(QLatin1Char(']'));
            inGroup = end > 0 && line.mid(1, end - 1) == group;
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        if (!entries.contains(key))
            entries.insert(key, unescapedValue(line.mid(equals + 1).trimmed()));
    }
    return entries;
}

// A remote name as flatpak makes them; anything else read from a file is not trusted as one.
bool isRemoteName(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,254}\\z"));
    return pattern.match(name).hasMatch();
}

// The origin of a deployment: its deploy file is a serialised GVariant "(ssasta{sv})" whose
// first member, the remote's name, comes first as a NUL-terminated string.
QString deployedOrigin(const QString &branchDir)
{
    const QByteArray data = readSmallFile(branchDir + QStringLiteral("/active/deploy"));
    const int nul = data.indexOf('\0');
    if (nul <= 0)
        return QString();
    const QString name = QString::fromUtf8(data.left(nul));
    return isRemoteName(name) ? name : QString();
}

// The remote whose ref of the runtime the installation's repository keeps, when the deploy
// file cannot tell.
QString refOrigin(const QString &installation, const QString &ref)
{
    const QString remotesDir = installation + QStringLiteral("/repo/refs/remotes");
    const QStringList remotes = readableSubdirectories(remotesDir);
    for (const QString &remote : remotes) {
        if (isRemoteName(remote)
            && QFileInfo(remotesDir + QLatin1Char('/') + remote + QLatin1Char('/') + ref).isFile())
            return remote;
    }
    return QString();
}

QString withTrailingSlash(const QString &path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

// The same repository URL written with or without the trailing slash and in any letter case of
// scheme and host.
bool sameRepository(const QString &a, const QString &b)
{
    const QUrl left(a.trimmed());
    const QUrl right(b.trimmed());
    if (!left.isValid() || !right.isValid())
        return false;
    return left.scheme().compare(right.scheme(), Qt::CaseInsensitive) == 0
        && left.host().compare(right.host(), Qt::CaseInsensitive) == 0
        && left.port() == right.port()
        && withTrailingSlash(left.path()) == withTrailingSlash(right.path());
}

QString knownRepoFileUrl(const QString &url, const QString &collectionId)
{
    const QUrl parsed(url.trimmed());
    const QString host = parsed.host().toLower();
    const QString path = withTrailingSlash(parsed.path());
    const bool web
        = parsed.scheme() == QLatin1String("https") || parsed.scheme() == QLatin1String("http");
    for (const KnownRemote &known : knownRemotes) {
        if (known.collectionId && collectionId == QLatin1String(known.collectionId))
            return QLatin1String(known.repoFile);
        if (web && host == QLatin1String(known.host)
            && (!known.path || path == QLatin1String(known.path)))
            return QLatin1String(known.repoFile);
    }
    return QString();
}

// A .flatpakrepo file in the repository's folder or the folder holding it whose Url is the
// remote's, the one named after the remote first.
QString localRepoFileUrl(const QString &remote, const QString &url)
{
    const QUrl parsed(url.trimmed());
    if (!parsed.isLocalFile())
        return QString();
    const QString repoDir = QDir::cleanPath(parsed.toLocalFile());
    const QStringList folders { repoDir, QFileInfo(repoDir).path() };
    const QString ownName = remote + QStringLiteral(".flatpakrepo");
    for (const QString &folder : folders) {
        QStringList names
            = QDir(folder).entryList({ QStringLiteral("*.flatpakrepo") }, QDir::Files, QDir::Name);
        names = names.mid(0, maxRepoFiles);
        if (names.removeAll(ownName) > 0)
            names.prepend(ownName);
        for (const QString &name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            const QMap<QString, QString> repo = keyFileGroup(path, QStringLiteral("Flatpak Repo"));
            if (sameRepository(repo.value(QStringLiteral("Url")), url))
                return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        }
    }
    return QString();
}

} // namespace

RuntimeOrigin findRuntimeOrigin(
    const QStringList &runtimeTrees, const QString &name, const QString &branch)
{
    RuntimeOrigin origin;
    // The names become parts of paths: nothing may lead out of the runtime tree.
    const auto isPathPart = [](const QString &part) {
        return !part.isEmpty() && !part.contains(QLatin1Char('/')) && part != QLatin1String(".")
            && part != QLatin1String("..");
    };
    if (!isPathPart(name) || !isPathPart(branch))
        return origin;
    for (const QString &tree : runtimeTrees) {
        if (tree.isEmpty())
            continue;
        const QString installation = QFileInfo(tree).path();
        const QString nameDir = tree + QLatin1Char('/') + name;
        const QStringList arches = readableSubdirectories(nameDir);
        for (const QString &arch : arches) {
            const QString branchDir = nameDir + QLatin1Char('/') + arch + QLatin1Char('/') + branch;
            if (!QFileInfo(branchDir).isDir())
                continue;
            QString remote = deployedOrigin(branchDir);
            if (remote.isEmpty())
                remote = refOrigin(
                    installation, QStringLiteral("runtime/%1/%2/%3").arg(name, arch, branch));
            origin.installation = installation;
            if (remote.isEmpty())
                return origin;
            const QMap<QString, QString> settings
                = keyFileGroup(installation + QStringLiteral("/repo/config"),
                    QStringLiteral("remote \"%1\"").arg(remote));
            origin.remote = remote;
            origin.url = settings.value(QStringLiteral("url"));
            origin.collectionId = settings.value(QStringLiteral("collection-id"));
            origin.repoFileUrl = repoFileUrlFor(remote, origin.url, origin.collectionId);
            return origin;
        }
    }
    return origin;
}

QString repoFileUrlFor(const QString &remote, const QString &url, const QString &collectionId)
{
    QString known = knownRepoFileUrl(url, collectionId);
    if (!known.isEmpty())
        return known;
    return localRepoFileUrl(remote, url);
}

QString runtimeRepoFromInput(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    *ok = true;
    if (trimmed.isEmpty())
        return QString();
    if (trimmed.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(QDir::cleanPath(trimmed)).toString(QUrl::FullyEncoded);
    for (const QChar c : trimmed) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f) {
            *ok = false;
            return QString();
        }
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // flatpak loads the file through these three schemes only, spelt in lower case; a web URL
    // needs a host.
    if (url.isValid() && ((web && !url.host().isEmpty()) || scheme == QLatin1String("file")))
        return scheme + trimmed.mid(scheme.size());
    *ok = false;
    return QString();
}
