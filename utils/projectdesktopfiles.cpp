#include "projectdesktopfiles.h"

#include "filenamerules.h"
#include "safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// A desktop file is small; anything larger is not one to read here.
const qint64 maxDesktopFileSize = 256 * 1024;

// The files one .files word stands for, relative paths resolved in the project's folder;
// a pattern is matched against the files there, in name order.
QStringList filesOf(const QString &projectDir, const QString &word)
{
    const QString path = QDir(projectDir).absoluteFilePath(word);
    const QString name = QFileInfo(path).fileName();
    if (!name.contains(QRegularExpression(QStringLiteral(R"([*?[])"))))
        return { path };
    QDir dir = QFileInfo(path).dir();
    QStringList out;
    const QStringList found = dir.entryList({ name }, QDir::Files, QDir::Name);
    for (const QString &file : found)
        out << dir.absoluteFilePath(file);
    return out;
}

bool isImage(const QString &name)
{
    static const QRegularExpression image(
        QStringLiteral(R"(\.(png|svg|svgz|xpm)\z)"), QRegularExpression::CaseInsensitiveOption);
    return image.match(name).hasMatch();
}

// AppStream files are read from share/metainfo, and from share/appdata where older projects
// put them; flatpak-builder renames one in either folder.
bool isAppDataFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(path);
    return folder.endsWith(QLatin1String("/share/metainfo"))
        || folder.endsWith(QLatin1String("/share/appdata"));
}

bool isAppDataFile(const QString &name)
{
    return (name.endsWith(QLatin1String(".metainfo.xml"))
               || name.endsWith(QLatin1String(".appdata.xml")))
        && FileNameRules::plainNameProblem(name).isEmpty();
}

// The Icon= key of the [Desktop Entry] group, when it is a plain icon name.
QString iconKey(const QString &desktopFile)
{
    QByteArray bytes;
    if (readRegularFile(desktopFile, maxDesktopFileSize, &bytes) != FileRead::Read)
        return QString();
    bool inEntry = false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry || !line.startsWith(QLatin1String("Icon")))
            continue;
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.left(equals).trimmed() != QLatin1String("Icon"))
            continue;
        QString icon = line.mid(equals + 1).trimmed();
        // A path names a file, not an icon of the theme: flatpak-builder renames icons
        // by name only.
        if (!FileNameRules::plainNameProblem(icon).isEmpty())
            return QString();
        if (isImage(icon))
            icon = QFileInfo(icon).completeBaseName();
        return icon;
    }
    return QString();
}

} // namespace

ProjectDesktopFiles::Proposal ProjectDesktopFiles::propose(const QList<QmakeInstallEntry> &installs)
{
    Proposal proposal;
    QString desktopPath;
    QString image;
    for (const QmakeInstallEntry &entry : installs) {
        const bool appDataFolder = isAppDataFolder(entry.path);
        const bool iconFolder = entry.path.contains(QLatin1String("/icons"))
            || entry.path.contains(QLatin1String("/pixmaps"));
        for (const QString &word : entry.files) {
            for (const QString &file : filesOf(entry.projectDir, word)) {
                const QString name = QFileInfo(file).fileName();
                if (desktopPath.isEmpty() && name.endsWith(QLatin1String(".desktop"))
                    && FileNameRules::plainNameProblem(name).isEmpty())
                    desktopPath = file;
                else if (image.isEmpty() && iconFolder && isImage(name))
                    image = QFileInfo(file).completeBaseName();
                else if (proposal.appDataFile.isEmpty() && appDataFolder && isAppDataFile(name))
                    proposal.appDataFile = name;
            }
        }
    }
    if (desktopPath.isEmpty())
        return proposal;
    proposal.desktopFile = QFileInfo(desktopPath).fileName();
    proposal.iconName = iconKey(desktopPath);
    if (proposal.iconName.isEmpty() && FileNameRules::plainNameProblem(image).isEmpty())
        proposal.iconName = image;
    return proposal;
}
