#include "manifestcontainer.h"
#include "manifestcontainer_p.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace {

// flatpak-builder's source kind whose file is given by "path"; it has no "url"
// (flatpak-builder 1.2.3 warns "Unknown property url for type BuilderSourcePatch").
const QString patchType = QStringLiteral("patch");
// Kinds that take either a download ("url") or a local file ("path"); flatpak-builder
// answers "Invalid URL" to a plain path given as "url".
const QString archiveType = QStringLiteral("archive");
const QString fileType = QStringLiteral("file");
const QString bzrType = QStringLiteral("bzr");
const QString fileScheme = QStringLiteral("file://");

QJsonArray textArray(const QList<QString> &list)
{
    QJsonArray array;
    for (const QString &text : list)
        array.append(text);
    return array;
}

// A member that is missing or not an array reads as an empty list; an element
// that is not a string reads as an empty text.
QList<QString> readTextArray(const QJsonObject &object, const QString &key)
{
    QList<QString> list;
    const QJsonArray array = object.value(key).toArray();
    list.reserve(array.size());
    for (const QJsonValue &value : array)
        list.append(value.toString());
    return list;
}

QString readText(const QJsonObject &object, const QString &key)
{
    return object.value(key).toString();
}

bool readBool(const QJsonObject &object, const QString &key)
{
    return object.value(key).toBool(false);
}

QJsonObject buildOptionsObject(const AppBuildOptions &options)
{
    QJsonObject object;
    if (!options.cflags.isEmpty())
        object.insert(QStringLiteral("cflags"), options.cflags);
    if (!options.cxxflags.isEmpty())
        object.insert(QStringLiteral("cxxflags"), options.cxxflags);
    // flatpak-builder's key; "cPPflags" is an unknown property to it.
    if (!options.cppflags.isEmpty())
        object.insert(QStringLiteral("cppflags"), options.cppflags);
    if (!options.ldflags.isEmpty())
        object.insert(QStringLiteral("ldflags"), options.ldflags);
    if (!options.prefix.isEmpty())
        object.insert(QStringLiteral("prefix"), options.prefix);
    if (!options.configOpts.isEmpty())
        object.insert(QStringLiteral("config-opts"), textArray(options.configOpts));
    if (!options.makeArgs.isEmpty())
        object.insert(QStringLiteral("make-args"), textArray(options.makeArgs));
    if (!options.makeInstallArgs.isEmpty())
        object.insert(QStringLiteral("make-install-args"), textArray(options.makeInstallArgs));
    object.insert(QStringLiteral("strip"), options.strip);
    object.insert(QStringLiteral("no-debuginfo"), options.noDebuginfo);
    return object;
}

// The kinds whose file location is kept in AppSource::url.
bool takesFileLocation(const QString &type)
{
    return type == patchType || type == archiveType || type == fileType;
}

// A location with no scheme, or a file URL: a file on this machine.
bool isLocalLocation(const QString &location)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return location.startsWith(fileScheme) || !scheme.match(location).hasMatch();
}

QJsonObject sourceObject(const AppSource &source)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), source.type);
    const QString pathKey = QStringLiteral("path");
    if (!source.url.isEmpty()) {
        if (source.type == patchType
            || (takesFileLocation(source.type) && isLocalLocation(source.url))) {
            QString path = source.url;
            if (path.startsWith(fileScheme))
                path.remove(0, fileScheme.size());
            object.insert(pathKey, path);
        } else {
            object.insert(QStringLiteral("url"), source.url);
        }
    }
    if (!source.path.isEmpty() && !object.contains(pathKey))
        object.insert(pathKey, source.path);
    // flatpak-builder names a bzr source's version "revision"; "branch" is unknown to it.
    if (!source.branch.isEmpty())
        object.insert(
            source.type == bzrType ? QStringLiteral("revision") : QStringLiteral("branch"),
            source.branch);
    if (!source.commit.isEmpty())
        object.insert(QStringLiteral("commit"), source.commit);
    if (!source.tag.isEmpty())
        object.insert(QStringLiteral("tag"), source.tag);
    if (!source.dest.isEmpty())
        object.insert(QStringLiteral("dest"), source.dest);
    if (!source.sha256.isEmpty())
        object.insert(QStringLiteral("sha256"), source.sha256);
    if (!source.commands.isEmpty())
        object.insert(QStringLiteral("commands"), textArray(source.commands));
    if (!source.destFilename.isEmpty())
        object.insert(QStringLiteral("dest-filename"), source.destFilename);
    if (!source.checksumType.isEmpty())
        object.insert(source.checksumType, QString::fromLatin1(source.checksum.toHex()));
    return object;
}

QJsonObject moduleObject(const AppModule &module)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), module.name);
    object.insert(QStringLiteral("no-autogen"), module.noAutogen);
    object.insert(QStringLiteral("no-parallel-make"), module.noParallelMake);
    object.insert(QStringLiteral("no-make-install"), module.noMakeInstall);
    if (!module.buildsystem.isEmpty())
        object.insert(QStringLiteral("buildsystem"), module.buildsystem);
    if (module.builddir)
        object.insert(QStringLiteral("builddir"), true);
    if (!module.subdir.isEmpty())
        object.insert(QStringLiteral("subdir"), module.subdir);
    if (!module.configOpts.isEmpty())
        object.insert(QStringLiteral("config-opts"), textArray(module.configOpts));
    if (!module.buildCommands.isEmpty())
        object.insert(QStringLiteral("build-commands"), textArray(module.buildCommands));
    if (!module.installRule.isEmpty())
        object.insert(QStringLiteral("install-rule"), module.installRule);
    if (!module.postInstall.isEmpty())
        object.insert(QStringLiteral("post-install"), textArray(module.postInstall));
    if (!module.cleanup.isEmpty())
        object.insert(QStringLiteral("cleanup"), textArray(module.cleanup));
    QJsonArray sources;
    for (const AppSource &source : module.sources)
        sources.append(sourceObject(source));
    object.insert(QStringLiteral("sources"), sources);
    return object;
}

AppBuildOptions readBuildOptions(const QJsonObject &object)
{
    AppBuildOptions options;
    options.cflags = readText(object, QStringLiteral("cflags"));
    options.cxxflags = readText(object, QStringLiteral("cxxflags"));
    // "cppflags" is the key written now; "cPPflags" is how older files spelled it.
    const QString cppKey = QStringLiteral("cppflags");
    options.cppflags = object.contains(cppKey) ? readText(object, cppKey)
                                               : readText(object, QStringLiteral("cPPflags"));
    options.ldflags = readText(object, QStringLiteral("ldflags"));
    options.prefix = readText(object, QStringLiteral("prefix"));
    options.configOpts = readTextArray(object, QStringLiteral("config-opts"));
    options.makeArgs = readTextArray(object, QStringLiteral("make-args"));
    options.makeInstallArgs = readTextArray(object, QStringLiteral("make-install-args"));
    options.strip = readBool(object, QStringLiteral("strip"));
    options.noDebuginfo = readBool(object, QStringLiteral("no-debuginfo"));
    return options;
}

AppSource readSource(const QJsonObject &object)
{
    AppSource source;
    source.type = readText(object, QStringLiteral("type"));
    source.url = readText(object, QStringLiteral("url"));
    if (takesFileLocation(source.type)) {
        if (source.url.isEmpty())
            source.url = readText(object, QStringLiteral("path"));
    } else {
        source.path = readText(object, QStringLiteral("path"));
    }
    source.branch = readText(
        object, source.type == bzrType ? QStringLiteral("revision") : QStringLiteral("branch"));
    source.commit = readText(object, QStringLiteral("commit"));
    source.tag = readText(object, QStringLiteral("tag"));
    source.dest = readText(object, QStringLiteral("dest"));
    source.sha256 = readText(object, QStringLiteral("sha256"));
    source.commands = readTextArray(object, QStringLiteral("commands"));
    source.destFilename = readText(object, QStringLiteral("dest-filename"));
    return source; // checksumType and checksum stay empty
}

} // namespace

ManifestContainer::ManifestContainer()
    : d(new ManifestContainerPrivate)
{
}

ManifestContainer::~ManifestContainer()
{
    delete d;
}

QString ManifestContainer::appID() const
{
    return d->appID;
}
void ManifestContainer::setAppID(const QString &appID)
{
    d->appID = appID;
}
QString ManifestContainer::branch() const
{
    return d->branch;
}
void ManifestContainer::setBranch(const QString &branch)
{
    d->branch = branch;
}
QString ManifestContainer::runtime() const
{
    return d->runtime;
}
void ManifestContainer::setRuntime(const QString &runtime)
{
    d->runtime = runtime;
}
QString ManifestContainer::runtimeVer() const
{
    return d->runtimeVer;
}
void ManifestContainer::setRuntimeVer(const QString &runtimeVer)
{
    d->runtimeVer = runtimeVer;
}
QString ManifestContainer::sdkName() const
{
    return d->sdkName;
}
void ManifestContainer::setSdkName(const QString &sdkName)
{
    d->sdkName = sdkName;
}
QString ManifestContainer::command() const
{
    return d->command;
}
void ManifestContainer::setCommand(const QString &command)
{
    d->command = command;
}
bool ManifestContainer::sepLocale() const
{
    return d->sepLocale;
}
void ManifestContainer::setSepLocale(const bool &sepLocale)
{
    d->sepLocale = sepLocale;
}
QList<QString> ManifestContainer::tags() const
{
    return d->tags;
}
void ManifestContainer::setTags(const QList<QString> &tags)
{
    d->tags = tags;
}
AppBuildOptions ManifestContainer::buildOptions() const
{
    return d->buildOptions;
}
void ManifestContainer::setBuildOptions(const AppBuildOptions &buildOptions)
{
    d->buildOptions = buildOptions;
}
QList<QString> ManifestContainer::finishArgs() const
{
    return d->finishArgs;
}
void ManifestContainer::setFinishArgs(const QList<QString> &finishArgs)
{
    d->finishArgs = finishArgs;
}
QString ManifestContainer::renameDesktopFile() const
{
    return d->renameDesktopFile;
}
void ManifestContainer::setRenameDesktopFile(const QString &fileName)
{
    d->renameDesktopFile = fileName;
}
QString ManifestContainer::renameIcon() const
{
    return d->renameIcon;
}
void ManifestContainer::setRenameIcon(const QString &iconName)
{
    d->renameIcon = iconName;
}
QString ManifestContainer::renameAppDataFile() const
{
    return d->renameAppDataFile;
}
void ManifestContainer::setRenameAppDataFile(const QString &fileName)
{
    d->renameAppDataFile = fileName;
}

QList<AppModule> ManifestContainer::modules() const
{
    return d->modules;
}

void ManifestContainer::addModule(const AppModule &module)
{
    d->modules.append(module);
}

AppModule ManifestContainer::module(const QString &name) const
{
    for (const AppModule &m : qAsConst(d->modules)) {
        if (m.name == name)
            return m;
    }
    return AppModule();
}

void ManifestContainer::setModule(const QString &name, const AppModule &module)
{
    for (AppModule &m : d->modules) {
        if (m.name == name)
            m = module;
    }
}

void ManifestContainer::removeModule(const QString &name)
{
    int i = 0;
    while (i < d->modules.size()) {
        if (d->modules.at(i).name == name)
            d->modules.removeAt(i); // look again at the entry that moved into place i
        else
            ++i;
    }
}

void ManifestContainer::clearModules()
{
    d->modules.clear();
}

QByteArray ManifestContainer::toJson() const
{
    QJsonObject root;
    root.insert(QStringLiteral("app-id"), d->appID);
    root.insert(QStringLiteral("branch"), d->branch);
    root.insert(QStringLiteral("runtime"), d->runtime);
    root.insert(QStringLiteral("runtime-version"), d->runtimeVer);
    root.insert(QStringLiteral("sdk"), d->sdkName);
    root.insert(QStringLiteral("command"), d->command);
    root.insert(QStringLiteral("separate-locales"), d->sepLocale);
    if (!d->tags.isEmpty())
        root.insert(QStringLiteral("tags"), textArray(d->tags));
    if (!d->finishArgs.isEmpty())
        root.insert(QStringLiteral("finish-args"), textArray(d->finishArgs));
    if (!d->renameDesktopFile.isEmpty())
        root.insert(QStringLiteral("rename-desktop-file"), d->renameDesktopFile);
    if (!d->renameIcon.isEmpty())
        root.insert(QStringLiteral("rename-icon"), d->renameIcon);
    if (!d->renameAppDataFile.isEmpty())
        root.insert(QStringLiteral("rename-appdata-file"), d->renameAppDataFile);
    root.insert(QStringLiteral("build-options"), buildOptionsObject(d->buildOptions));
    QJsonArray modules;
    for (const AppModule &module : qAsConst(d->modules))
        modules.append(moduleObject(module));
    root.insert(QStringLiteral("modules"), modules);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

int ManifestContainer::fromJson(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isNull())
        return LoadNotJson;
    const QJsonObject root = document.object(); // empty for a top-level array

    setAppID(readText(root, QStringLiteral("app-id")));
    setBranch(readText(root, QStringLiteral("branch")));
    setRuntime(readText(root, QStringLiteral("runtime")));
    setRuntimeVer(readText(root, QStringLiteral("runtime-version")));
    setSdkName(readText(root, QStringLiteral("sdk")));
    setCommand(readText(root, QStringLiteral("command")));
    setSepLocale(readBool(root, QStringLiteral("separate-locales")));
    setTags(readTextArray(root, QStringLiteral("tags")));
    setFinishArgs(readTextArray(root, QStringLiteral("finish-args")));
    setRenameDesktopFile(readText(root, QStringLiteral("rename-desktop-file")));
    setRenameIcon(readText(root, QStringLiteral("rename-icon")));
    setRenameAppDataFile(readText(root, QStringLiteral("rename-appdata-file")));

    const QJsonObject options = root.value(QStringLiteral("build-options")).toObject();
    if (options.isEmpty())
        return LoadIncomplete;
    setBuildOptions(readBuildOptions(options));

    const QJsonArray modules = root.value(QStringLiteral("modules")).toArray();
    if (modules.isEmpty())
        return LoadIncomplete;

    for (const QJsonValue &moduleValue : modules) {
        const QJsonObject object = moduleValue.toObject();
        if (object.isEmpty())
            continue;
        AppModule module;
        module.name = readText(object, QStringLiteral("name"));
        module.noAutogen = readBool(object, QStringLiteral("no-autogen"));
        module.noParallelMake = readBool(object, QStringLiteral("no-parallel-make"));
        module.noMakeInstall = readBool(object, QStringLiteral("no-make-install"));
        module.buildsystem = readText(object, QStringLiteral("buildsystem"));
        module.builddir = readBool(object, QStringLiteral("builddir"));
        module.configOpts = readTextArray(object, QStringLiteral("config-opts"));
        module.subdir = readText(object, QStringLiteral("subdir"));
        module.buildCommands = readTextArray(object, QStringLiteral("build-commands"));
        module.installRule = readText(object, QStringLiteral("install-rule"));
        module.postInstall = readTextArray(object, QStringLiteral("post-install"));
        module.cleanup = readTextArray(object, QStringLiteral("cleanup"));

        const QJsonValue sourcesValue = object.value(QStringLiteral("sources"));
        if (sourcesValue.isUndefined() || sourcesValue.isNull())
            continue; // a module without "sources" is not added
        const QJsonArray sources = sourcesValue.toArray();
        for (const QJsonValue &sourceValue : sources) {
            const QJsonObject sourceObject = sourceValue.toObject();
            if (sourceObject.isEmpty())
                continue;
            module.sources.append(readSource(sourceObject));
        }
        addModule(module);
    }
    return LoadOk;
}
