#include "settingsfile.h"

#include "cmakeinstallinclude.h"
#include "configurebuilder.h"
#include "dependencyrules.h"
#include "filenamerules.h"
#include "gpgkeylist.h"
#include "runtimeorigin.h"
#include "sandboxpermissions.h"
#include "webfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

const char formatName[] = "crateforge-settings";
// 2: the sandbox's choices of today (Wayland with X11 fallback, folders each read-only or
// read/write, notifications, tray icon); the permissions of version 1 are mapped to them.
// 3: the build system (qmake or CMake) and CMake's options: an older version would run
// qmake on a CMakeLists.txt, so it refuses the file as newer instead.
// 4: dependency modules built before the application's: an older version would build the
// application without the libraries it needs.
const int currentVersion = 4;

const char qmakeName[] = "qmake";
const char cmakeName[] = "cmake";
// A settings file is a few KiB; anything far larger is not one.
const qint64 maxFileSize = 1024 * 1024;

struct SourceTypeName {
    BuilderInstance::SourceType type;
    const char *name;
};
const SourceTypeName sourceTypeNames[] = {
    { BuilderInstance::ArchiveSource, "archive" },
    { BuilderInstance::GitSource, "git" },
    { BuilderInstance::BzrSource, "bzr" },
    { BuilderInstance::FileSource, "file" },
    { BuilderInstance::ScriptSource, "script" },
    { BuilderInstance::ShellSource, "shell" },
    { BuilderInstance::PatchSource, "patch" },
    { BuilderInstance::DirectorySource, "directory" },
};

const char systemScopeName[] = "system";
const char userScopeName[] = "user";

QMetaEnum permissionEnum()
{
    const QMetaObject &meta = BuilderInstance::staticMetaObject;
    return meta.enumerator(meta.indexOfEnumerator("AppPermissions"));
}

QStringList pathParts(const QString &absolutePath)
{
    return QDir::cleanPath(absolutePath).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isWithin(const QString &path, const QString &dir)
{
    const QStringList pathList = pathParts(path);
    const QStringList dirList = pathParts(dir);
    if (dirList.size() > pathList.size())
        return false;
    for (int i = 0; i < dirList.size(); ++i) {
        if (dirList.at(i) != pathList.at(i))
            return false;
    }
    return true;
}

// Paths are written relative to the file's folder when they lie in the tree that holds both
// the project and the file (so that the tree can move or be checked out elsewhere); a path
// outside it, such as a system folder, stays absolute.
class PathStyle {
public:
    PathStyle(const QString &fileDir, const QString &sourceDir)
        : dir(QDir::cleanPath(QDir(fileDir).absolutePath()))
    {
        const QStringList a = pathParts(dir);
        const QStringList b = pathParts(QDir(dir).absoluteFilePath(sourceDir));
        QStringList common;
        for (int i = 0; i < a.size() && i < b.size() && a.at(i) == b.at(i); ++i)
            common << a.at(i);
        treeRoot = common.isEmpty() ? dir : QLatin1Char('/') + common.join(QLatin1Char('/'));
    }

    QString store(const QString &path) const
    {
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !isWithin(path, treeRoot))
            return path;
        return QDir(dir).relativeFilePath(QDir::cleanPath(path));
    }

private:
    QString dir;
    QString treeRoot;
};

QString resolve(const QString &fileDir, const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    return QDir::cleanPath(QDir(fileDir).absoluteFilePath(path));
}

bool hasScheme(const QString &location)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(location).hasMatch();
}

// A source's location as written: a local path or a file URL may become relative (a file
// URL then reads "file:../project"); a script's file name and other URLs stay as they are.
QString storeLocation(const BuildSettings::Source &source, const PathStyle &style)
{
    if (source.type == BuilderInstance::ScriptSource || source.type == BuilderInstance::ShellSource)
        return source.location;
    const QString fileScheme = QStringLiteral("file://");
    if (source.location.startsWith(fileScheme)) {
        const QString stored = style.store(source.location.mid(fileScheme.size()));
        return QDir::isAbsolutePath(stored) ? source.location : QStringLiteral("file:") + stored;
    }
    if (QDir::isAbsolutePath(source.location))
        return style.store(source.location);
    return source.location;
}

QString resolveLocation(
    BuilderInstance::SourceType type, const QString &location, const QString &fileDir)
{
    if (type == BuilderInstance::ScriptSource || type == BuilderInstance::ShellSource
        || location.isEmpty())
        return location;
    const QString filePrefix = QStringLiteral("file:");
    if (location.startsWith(filePrefix) && !location.startsWith(QStringLiteral("file://")))
        return QStringLiteral("file://") + resolve(fileDir, location.mid(filePrefix.size()));
    if (hasScheme(location))
        return location;
    return resolve(fileDir, location);
}

// Reads the keys of one JSON object with their kinds checked; the first wrong kind or missing
// key marks the object as damaged.
class Reader {
public:
    explicit Reader(const QJsonObject &object)
        : object(object)
    {
    }

    bool ok = true;

    QString string(const char *key, bool required = false)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined()) {
            ok = ok && !required;
            return QString();
        }
        ok = ok && value.isString();
        return value.toString();
    }
    bool boolean(const char *key, bool absent = false)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return absent;
        ok = ok && value.isBool();
        return value.toBool();
    }
    QStringList strings(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        QStringList list;
        if (value.isUndefined())
            return list;
        ok = ok && value.isArray();
        const QJsonArray array = value.toArray();
        for (const QJsonValue &item : array) {
            ok = ok && item.isString();
            list << item.toString();
        }
        return list;
    }
    QJsonObject subObject(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && (value.isUndefined() || value.isObject());
        return value.toObject();
    }
    QJsonArray array(const char *key)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        ok = ok && (value.isUndefined() || value.isArray());
        return value.toArray();
    }

private:
    QJsonObject object;
};

QJsonObject readObject(const QString &path, SettingsFile::Status &status)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        status = SettingsFile::Unreadable;
        return QJsonObject();
    }
    if (file.size() > maxFileSize) {
        status = SettingsFile::Damaged;
        return QJsonObject();
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maxFileSize + 1), &error);
    if (error.error != QJsonParseError::NoError) {
        status = SettingsFile::Damaged;
        return QJsonObject();
    }
    if (!document.isObject()) {
        status = SettingsFile::Foreign;
        return QJsonObject();
    }
    status = SettingsFile::Ok;
    return document.object();
}

} // namespace

QString SettingsFile::fileName()
{
    return QStringLiteral("crateforge.json");
}

int SettingsFile::formatVersion()
{
    return currentVersion;
}

QJsonObject SettingsFile::toJson(const BuildSettings &settings, const QString &fileDir)
{
    const PathStyle style(fileDir, settings.sourceDir);
    QJsonObject json;
    json.insert(QStringLiteral("format"), QLatin1String(formatName));
    json.insert(QStringLiteral("version"), currentVersion);
    json.insert(QStringLiteral("projectFile"), style.store(settings.projectFile));
    json.insert(QStringLiteral("sourceDir"), style.store(settings.sourceDir));
    json.insert(QStringLiteral("buildPath"), style.store(settings.buildPath));
    json.insert(QStringLiteral("packageFile"), style.store(settings.packageFile));
    json.insert(QStringLiteral("appId"), settings.appId);
    json.insert(QStringLiteral("branch"), settings.branch);
    json.insert(QStringLiteral("command"), settings.command);
    json.insert(QStringLiteral("ownName"), settings.ownName);
    json.insert(QStringLiteral("runtime"), settings.runtime);
    json.insert(QStringLiteral("runtimeVersion"), settings.runtimeVersion);
    json.insert(QStringLiteral("sdk"), settings.sdk);
    json.insert(QStringLiteral("runtimeRepo"), settings.runtimeRepo);
    json.insert(QStringLiteral("updateUrl"), settings.updateUrl);

    const QMetaEnum permissions = permissionEnum();
    QJsonArray permissionNames;
    for (int i = 0; i < permissions.keyCount(); ++i) {
        if (settings.permissions.testFlag(BuilderInstance::AppPermission(permissions.value(i))))
            permissionNames.append(QLatin1String(permissions.key(i)));
    }
    json.insert(QStringLiteral("permissions"), permissionNames);

    json.insert(QStringLiteral("moduleName"), settings.moduleName);
    QJsonArray sources;
    for (const BuildSettings::Source &source : settings.sources) {
        QJsonObject entry;
        for (const SourceTypeName &name : sourceTypeNames) {
            if (name.type == source.type)
                entry.insert(QStringLiteral("type"), QLatin1String(name.name));
        }
        entry.insert(QStringLiteral("location"), storeLocation(source, style));
        if (!source.version.isEmpty())
            entry.insert(QStringLiteral("version"), source.version);
        if (!source.sha256.isEmpty())
            entry.insert(QStringLiteral("sha256"), source.sha256);
        if (!source.dest.isEmpty())
            entry.insert(QStringLiteral("dest"), source.dest);
        if (!source.commands.isEmpty()) {
            entry.insert(QStringLiteral("commands"),
                QJsonArray::fromStringList(source.commands.split(QLatin1Char('\n'))));
        }
        sources.append(entry);
    }
    json.insert(QStringLiteral("sources"), sources);
    QJsonArray dependencies;
    for (const BuildSettings::Dependency &dependency : settings.dependencies) {
        QJsonObject entry;
        entry.insert(QStringLiteral("name"), dependency.name);
        for (const SourceTypeName &name : sourceTypeNames) {
            if (name.type == dependency.sourceType)
                entry.insert(QStringLiteral("type"), QLatin1String(name.name));
        }
        BuildSettings::Source location;
        location.type = dependency.sourceType;
        location.location = dependency.location;
        entry.insert(QStringLiteral("location"), storeLocation(location, style));
        if (!dependency.sha256.isEmpty())
            entry.insert(QStringLiteral("sha256"), dependency.sha256);
        if (!dependency.version.isEmpty())
            entry.insert(QStringLiteral("version"), dependency.version);
        entry.insert(QStringLiteral("buildSystem"), dependency.buildSystem);
        if (!dependency.configureOptions.isEmpty())
            entry.insert(QStringLiteral("configureOptions"), dependency.configureOptions);
        if (!dependency.buildCommands.isEmpty()) {
            entry.insert(QStringLiteral("buildCommands"),
                QJsonArray::fromStringList(dependency.buildCommands.split(QLatin1Char('\n'))));
        }
        dependencies.append(entry);
    }
    json.insert(QStringLiteral("dependencies"), dependencies);
    json.insert(QStringLiteral("buildExecutable"), settings.buildExecutable);
    json.insert(QStringLiteral("installScope"),
        QLatin1String(settings.installScope == BuilderInstance::UserInstall ? userScopeName
                                                                            : systemScopeName));

    const AppDesktopInfo &info = settings.desktop;
    QJsonObject desktop;
    desktop.insert(QStringLiteral("generate"), settings.desktopFiles);
    desktop.insert(QStringLiteral("name"), info.name);
    desktop.insert(QStringLiteral("summary"), info.summary);
    desktop.insert(QStringLiteral("icon"), style.store(info.iconFile));
    desktop.insert(QStringLiteral("category"), info.category);
    desktop.insert(QStringLiteral("licence"), info.licence);
    desktop.insert(QStringLiteral("developerName"), info.developerName);
    desktop.insert(QStringLiteral("developerId"), info.developerId);
    desktop.insert(QStringLiteral("homepage"), info.homepage);
    desktop.insert(QStringLiteral("version"), info.version);
    desktop.insert(QStringLiteral("projectDesktopFile"), info.projectDesktopFile);
    desktop.insert(QStringLiteral("projectIconName"), info.projectIconName);
    desktop.insert(QStringLiteral("projectAppDataFile"), info.projectAppDataFile);
    json.insert(QStringLiteral("desktop"), desktop);
    json.insert(QStringLiteral("compilerFlags"), settings.compilerFlags);
    json.insert(QStringLiteral("linkerFlags"), settings.linkerFlags);
    const bool cmake = settings.buildSystem == BuildSettings::BuildSystem::Cmake;
    json.insert(QStringLiteral("buildSystem"), QLatin1String(cmake ? cmakeName : qmakeName));
    json.insert(QStringLiteral("configureOptions"), settings.configureOptions);
    json.insert(
        QStringLiteral("installTargets"), QJsonArray::fromStringList(settings.installTargets));
    json.insert(QStringLiteral("gpgKey"), settings.gpgKey);
    return json;
}

SettingsFile::Status SettingsFile::fromJson(
    const QJsonObject &json, const QString &fileDir, BuildSettings &settings, QString *reason)
{
    // The first value that would lead the build out of its own folders refuses the file.
    QString refusal;
    const auto check
        = [&refusal](const QString &key, const QString &value, const QString &problem) {
              if (refusal.isEmpty() && !problem.isEmpty())
                  refusal = QStringLiteral("%1 \"%2\": %3").arg(key, value, problem);
          };

    if (json.value(QStringLiteral("format")).toString() != QLatin1String(formatName))
        return Foreign;
    const QJsonValue versionValue = json.value(QStringLiteral("version"));
    const double version = versionValue.toDouble(-1);
    // Compared as a double: a version beyond int's range (1e10) is a newer one, not a number
    // to convert.
    if (!versionValue.isDouble() || version < 1 || std::floor(version) != version)
        return Damaged;
    if (version > currentVersion)
        return Newer;

    Reader reader(json);
    BuildSettings read;
    read.projectFile = resolve(fileDir, reader.string("projectFile", true));
    read.sourceDir = resolve(fileDir, reader.string("sourceDir", true));
    read.buildPath = resolve(fileDir, reader.string("buildPath", true));
    read.packageFile = resolve(fileDir, reader.string("packageFile", true));
    read.appId = reader.string("appId", true);
    if (json.contains(QStringLiteral("branch")))
        read.branch = reader.string("branch");
    read.command = reader.string("command");
    read.ownName = reader.string("ownName");
    read.runtime = reader.string("runtime", true);
    read.runtimeVersion = reader.string("runtimeVersion", true);
    read.sdk = reader.string("sdk", true);
    // A hand-edited value goes to flatpak as the wizard would pass it, or not at all.
    bool runtimeRepoOk = false;
    read.runtimeRepo = runtimeRepoFromInput(reader.string("runtimeRepo"), &runtimeRepoOk);
    if (!runtimeRepoOk)
        return Damaged;
    // Written into every package and file handed out: taken only as the wizard takes it.
    bool updateUrlOk = false;
    read.updateUrl = WebFolder::urlFromInput(reader.string("updateUrl"), &updateUrlOk);
    if (!updateUrlOk)
        return Damaged;

    const QMetaEnum permissions = permissionEnum();
    const QStringList permissionNames = reader.strings("permissions");
    for (const QString &name : permissionNames) {
        bool known = false;
        const int value = permissions.keyToValue(name.toLatin1().constData(), &known);
        if (!known)
            return Damaged;
        read.permissions |= BuilderInstance::AppPermission(value);
    }
    if (version < 2)
        read.permissions = SandboxPermissions::fromVersion1(read.permissions);

    read.moduleName = reader.string("moduleName");
    const QJsonArray sources = reader.array("sources");
    for (const QJsonValue &value : sources) {
        if (!value.isObject())
            return Damaged;
        Reader entry(value.toObject());
        BuildSettings::Source source;
        const QString typeName = entry.string("type", true);
        for (const SourceTypeName &name : sourceTypeNames) {
            if (typeName == QLatin1String(name.name))
                source.type = name.type;
        }
        if (source.type == BuilderInstance::UnknownSource)
            return Damaged;
        source.location = resolveLocation(source.type, entry.string("location", true), fileDir);
        source.version = entry.string("version");
        source.commands = entry.strings("commands").join(QLatin1Char('\n'));
        source.sha256 = entry.string("sha256");
        source.dest = entry.string("dest");
        if (!entry.ok)
            return Damaged;
        const QString key = QStringLiteral("sources[%1].").arg(read.sources.size());
        check(key + QStringLiteral("dest"), source.dest, FileNameRules::destProblem(source.dest));
        if (source.type == BuilderInstance::ScriptSource)
            check(key + QStringLiteral("location"), source.location,
                FileNameRules::scriptNameProblem(source.location));
        read.sources.append(source);
    }
    const QJsonArray dependencies = reader.array("dependencies");
    for (const QJsonValue &value : dependencies) {
        if (!value.isObject())
            return Damaged;
        Reader entry(value.toObject());
        BuildSettings::Dependency dependency;
        dependency.name = entry.string("name", true);
        const QString typeName = entry.string("type", true);
        if (typeName == QLatin1String("archive"))
            dependency.sourceType = BuilderInstance::ArchiveSource;
        else if (typeName == QLatin1String("git"))
            dependency.sourceType = BuilderInstance::GitSource;
        else
            return Damaged;
        dependency.location
            = resolveLocation(dependency.sourceType, entry.string("location", true), fileDir);
        dependency.sha256 = entry.string("sha256");
        dependency.version = entry.string("version");
        dependency.buildSystem = entry.string("buildSystem", true);
        dependency.configureOptions = entry.string("configureOptions");
        dependency.buildCommands = entry.strings("buildCommands").join(QLatin1Char('\n'));
        if (!entry.ok)
            return Damaged;
        read.dependencies.append(dependency);
    }
    read.buildExecutable = reader.boolean("buildExecutable");
    // Files written before the choice existed install for all users, as those builds did.
    const QString scope = reader.string("installScope");
    if (scope == QLatin1String(userScopeName))
        read.installScope = BuilderInstance::UserInstall;
    else if (!scope.isEmpty() && scope != QLatin1String(systemScopeName))
        return Damaged;

    // A file without the key had the wizard's default: desktop files generated.
    Reader desktop(reader.subObject("desktop"));
    read.desktopFiles = desktop.boolean("generate", true);
    read.desktop.name = desktop.string("name");
    read.desktop.summary = desktop.string("summary");
    read.desktop.iconFile = resolve(fileDir, desktop.string("icon"));
    read.desktop.category = desktop.string("category");
    read.desktop.licence = desktop.string("licence");
    read.desktop.developerName = desktop.string("developerName");
    read.desktop.developerId = desktop.string("developerId");
    read.desktop.homepage = desktop.string("homepage");
    read.desktop.version = desktop.string("version");
    read.desktop.projectDesktopFile = desktop.string("projectDesktopFile");
    read.desktop.projectIconName = desktop.string("projectIconName");
    read.desktop.projectAppDataFile = desktop.string("projectAppDataFile");
    if (!desktop.ok)
        return Damaged;
    read.compilerFlags = reader.string("compilerFlags");
    read.linkerFlags = reader.string("linkerFlags");
    // Files written before CMake projects were taken are qmake's.
    const QString buildSystem = reader.string("buildSystem");
    if (buildSystem == QLatin1String(cmakeName))
        read.buildSystem = BuildSettings::BuildSystem::Cmake;
    else if (!buildSystem.isEmpty() && buildSystem != QLatin1String(qmakeName))
        return Damaged;
    read.configureOptions = reader.string("configureOptions");
    read.installTargets = reader.strings("installTargets");
    read.gpgKey = reader.string("gpgKey");
    if (!reader.ok || read.projectFile.isEmpty() || read.appId.isEmpty())
        return Damaged;
    // CMake builds from a CMakeLists.txt, qmake from anything else.
    if (read.buildSystem != buildSystemOf(read.projectFile))
        return Damaged;
    // The names are written into CMake code the build runs.
    for (const QString &target : qAsConst(read.installTargets)) {
        check(QStringLiteral("installTargets"), target,
            CmakeInstallInclude::isTargetName(target)
                ? QString()
                : QStringLiteral("not a CMake target name (letters, digits, _ . + - only)"));
    }
    // Names become folders of flatpak-builder's; the build system and the references go to it
    // as they are.
    int badDependency = -1;
    const QString dependencyProblem
        = DependencyRules::listProblem(read.dependencies, read.moduleName, &badDependency);
    if (badDependency >= 0) {
        check(QStringLiteral("dependencies[%1].name").arg(badDependency),
            read.dependencies.at(badDependency).name, dependencyProblem);
    }
    check(QStringLiteral("desktop.projectDesktopFile"), read.desktop.projectDesktopFile,
        FileNameRules::plainNameProblem(read.desktop.projectDesktopFile));
    check(QStringLiteral("desktop.projectIconName"), read.desktop.projectIconName,
        FileNameRules::plainNameProblem(read.desktop.projectIconName));
    check(QStringLiteral("desktop.projectAppDataFile"), read.desktop.projectAppDataFile,
        FileNameRules::plainNameProblem(read.desktop.projectAppDataFile));
    // The key reaches flatpak-builder's and gpg's command lines.
    if (!read.gpgKey.isEmpty() && !GpgKeyList::isKeyForm(read.gpgKey))
        check(QStringLiteral("gpgKey"), read.gpgKey,
            QStringLiteral("A key is named by its fingerprint (40 hexadecimal digits) or its long "
                           "key ID (16)."));
    if (!refusal.isEmpty()) {
        if (reason)
            *reason = refusal;
        return Refused;
    }

    settings = read;
    return Ok;
}

SettingsFile::Status SettingsFile::read(
    const QString &path, BuildSettings &settings, QString *reason)
{
    Status status = Ok;
    const QJsonObject json = readObject(path, status);
    if (status != Ok)
        return status;
    return fromJson(json, QFileInfo(path).absolutePath(), settings, reason);
}

SettingsFile::Status SettingsFile::write(const QString &path, const BuildSettings &settings)
{
    const QFileInfo info(path);
    QJsonObject json;
    // Keys of the file already there that this version does not know are kept, as are those
    // of each source that stays in its place; a file that is not a readable settings file of
    // this version is replaced whole.
    // A file of a newer version is left alone: rewriting it would drop what this version
    // cannot read. A damaged or foreign file at the name is kept beside it as .bak.
    bool keepOld = false;
    if (!info.isSymLink() && info.exists()) {
        Status status = Ok;
        const QJsonObject old = readObject(path, status);
        BuildSettings ignored;
        if (status == Ok)
            status = fromJson(old, info.absolutePath(), ignored);
        if (status == Newer)
            return Newer;
        if (status == Ok)
            json = old;
        else
            keepOld = true;
    }
    const QJsonObject fresh = toJson(settings, info.absolutePath());
    const QJsonArray oldSources = json.value(QStringLiteral("sources")).toArray();
    for (auto it = fresh.constBegin(); it != fresh.constEnd(); ++it)
        json.insert(it.key(), it.value());
    QJsonArray sources = fresh.value(QStringLiteral("sources")).toArray();
    for (int i = 0; i < sources.size() && i < oldSources.size(); ++i) {
        QJsonObject merged = oldSources.at(i).toObject();
        const QJsonObject source = sources.at(i).toObject();
        if (merged.value(QStringLiteral("location")) != source.value(QStringLiteral("location")))
            continue;
        for (const QString &key : { QStringLiteral("version"), QStringLiteral("commands"),
                 QStringLiteral("sha256"), QStringLiteral("dest") })
            merged.remove(key);
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            merged.insert(it.key(), it.value());
        // Older files may carry an archive's MD5 ("md5"), which no build uses any more: it
        // gives way to the SHA-256 once there is one, and is kept until then (a download's
        // only record of what it should be).
        if (merged.contains(QStringLiteral("sha256")))
            merged.remove(QStringLiteral("md5"));
        sources[i] = merged;
    }
    json.insert(QStringLiteral("sources"), sources);

    // A new file beside the old one, on the disk before it is renamed over the old one: a
    // crash leaves the old file or the new one whole, and rename() replaces a link at the name
    // instead of writing through it. Made with mode 0666, so that the umask decides who may
    // read it, as for any other file of the user's.
    const QString prefix = info.absolutePath() + QStringLiteral("/.crateforge-");
    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = prefix
            + QStringLiteral("%1.json").arg(
                QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temporary).constData(),
            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return NotWritten;
    const QByteArray name = QFile::encodeName(temporary);
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Indented);
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    const bool synced = written == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        ::unlink(name.constData());
        return NotWritten;
    }
    if (keepOld) {
        const QString backup = info.absoluteFilePath() + QStringLiteral(".bak");
        QFile::remove(backup);
        if (!QFile::rename(info.absoluteFilePath(), backup)) {
            ::unlink(name.constData());
            return NotWritten;
        }
    }
    if (std::rename(name.constData(), QFile::encodeName(info.absoluteFilePath()).constData())
        != 0) {
        ::unlink(name.constData());
        return NotWritten;
    }
    return Ok;
}

QString SettingsFile::errorText(Status status, const QString &path, const QString &reason)
{
    switch (status) {
    case Ok:
        break;
    case Unreadable:
        return QObject::tr("The settings file %1 cannot be read.").arg(path);
    case Damaged:
        return QObject::tr("The settings file %1 is damaged: it is not JSON, or a value is "
                           "missing or of the wrong kind. Nothing was loaded from it.")
            .arg(path);
    case Foreign:
        return QObject::tr("%1 is not a Crateforge settings file. Nothing was loaded from it.")
            .arg(path);
    case Newer:
        return QObject::tr("The settings file %1 was written by a newer version of Crateforge "
                           "(this version knows format %2); it was neither loaded nor changed.")
            .arg(path)
            .arg(currentVersion);
    case Refused:
        return QObject::tr("The settings file %1 was refused: %2 Nothing was loaded from it.")
            .arg(path, reason);
    case NotWritten:
        return QObject::tr("The settings file %1 could not be written.").arg(path);
    }
    return QString();
}
