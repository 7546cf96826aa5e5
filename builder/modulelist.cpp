#include "modulelist.h"

#include "dependencyrules.h"

#include <iterator>

namespace {

const char *const sourceTypeTexts[] = {
    "",
    "archive",
    "git",
    "bzr",
    "file",
    "script",
    "shell",
    "patch",
    "custom_directory",
};
const int sourceTypeCount = 9;

bool isScriptLike(BuilderInstance::SourceType type)
{
    return type == BuilderInstance::ScriptSource || type == BuilderInstance::ShellSource;
}

} // namespace

int ModuleList::addModule()
{
    const int id = moduleIdList.isEmpty() ? 1 : moduleIdList.last() + 1;
    moduleList.append(AppModule());
    moduleIdList.append(id);
    return id;
}

void ModuleList::removeModule(int moduleId)
{
    const int position = moduleIndex(moduleId);
    if (position < 0)
        return;
    moduleList.removeAt(position);
    moduleIdList.removeAt(position);
}

void ModuleList::clear()
{
    moduleIdList.clear();
    sourceOwner.clear();
    moduleList.clear();
    sourceList.clear();
}

QVector<int> ModuleList::moduleIds() const
{
    return moduleIdList.toVector();
}

QString ModuleList::moduleName(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 ? QString() : moduleList.at(position).name;
}

void ModuleList::setModuleName(int moduleId, const QString &name)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].name = name;
}

QString ModuleList::moduleSubdir(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 ? QString() : moduleList.at(position).subdir;
}

void ModuleList::setModuleSubdir(int moduleId, const QString &subdir)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].subdir = subdir;
}

QString ModuleList::moduleBuildsystem(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 ? QString() : moduleList.at(position).buildsystem;
}

void ModuleList::setModuleBuildsystem(int moduleId, const QString &buildsystem)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].buildsystem = buildsystem;
}

bool ModuleList::moduleBuilddir(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position >= 0 && moduleList.at(position).builddir;
}

void ModuleList::setModuleBuilddir(int moduleId, bool builddir)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].builddir = builddir;
}

QStringList ModuleList::moduleConfigOpts(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 ? QStringList() : QStringList(moduleList.at(position).configOpts);
}

void ModuleList::setModuleConfigOpts(int moduleId, const QStringList &options)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].configOpts = options;
}

QStringList ModuleList::moduleBuildCommands(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 ? QStringList() : QStringList(moduleList.at(position).buildCommands);
}

void ModuleList::setModuleBuildCommands(int moduleId, const QStringList &commands)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].buildCommands = commands;
}

bool ModuleList::moduleNoAutogen(int moduleId) const
{
    const int position = moduleIndex(moduleId);
    return position < 0 || moduleList.at(position).noAutogen;
}

void ModuleList::setModuleNoAutogen(int moduleId, bool noAutogen)
{
    const int position = moduleIndex(moduleId);
    if (position >= 0)
        moduleList[position].noAutogen = noAutogen;
}

int ModuleList::addSource(int moduleId)
{
    const int id = sourceOwner.isEmpty() ? 1 : sourceOwner.lastKey() + 1;
    sourceOwner.insert(id, moduleId);
    sourceList.append(AppSource());
    return id;
}

void ModuleList::removeSource(int sourceId)
{
    const int position = sourceIndex(sourceId);
    if (position >= 0 && position < sourceList.size())
        sourceList.removeAt(position);
    sourceOwner.remove(sourceId);
}

QVector<int> ModuleList::sourceIds(int moduleId) const
{
    QVector<int> ids;
    for (auto it = sourceOwner.constBegin(); it != sourceOwner.constEnd(); ++it) {
        if (it.value() == moduleId)
            ids.append(it.key());
    }
    return ids;
}

BuilderInstance::SourceType ModuleList::sourceType(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return BuilderInstance::UnknownSource;
    const QString &type = sourceList.at(position).type;
    for (int value = BuilderInstance::ArchiveSource; value < sourceTypeCount; ++value) {
        if (type == QLatin1String(sourceTypeTexts[value]))
            return static_cast<BuilderInstance::SourceType>(value);
    }
    return BuilderInstance::UnknownSource;
}

void ModuleList::setSourceType(int sourceId, BuilderInstance::SourceType type)
{
    const int position = sourceIndex(sourceId);
    if (position < 0 || type < BuilderInstance::ArchiveSource || type >= sourceTypeCount)
        return;
    sourceList[position].type = QLatin1String(sourceTypeTexts[type]);
}

QString ModuleList::sourceLocation(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return QString();
    const AppSource &source = sourceList.at(position);
    return isScriptLike(sourceType(sourceId)) ? source.destFilename : source.url;
}

void ModuleList::setSourceLocation(int sourceId, const QString &location)
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return;
    AppSource &source = sourceList[position];
    if (isScriptLike(sourceType(sourceId)))
        source.destFilename = location;
    else
        source.url = location;
}

QString ModuleList::sourceVersion(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    return position < 0 ? QString() : sourceList.at(position).branch;
}

void ModuleList::setSourceVersion(int sourceId, const QString &version)
{
    const int position = sourceIndex(sourceId);
    if (position >= 0)
        sourceList[position].branch = version;
}

QString ModuleList::sourceGitReference(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return QString();
    const AppSource &source = sourceList.at(position);
    return source.commit.isEmpty() ? source.tag : source.commit;
}

void ModuleList::setSourceGitReference(int sourceId, const QString &reference)
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return;
    AppSource &source = sourceList[position];
    source.branch.clear();
    const bool commit = DependencyRules::isCommitId(reference);
    source.commit = commit ? reference : QString();
    source.tag = commit ? QString() : reference;
}

QString ModuleList::sourceSha256(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    return position < 0 ? QString() : sourceList.at(position).sha256;
}

void ModuleList::setSourceSha256(int sourceId, const QString &sha256)
{
    const int position = sourceIndex(sourceId);
    if (position >= 0)
        sourceList[position].sha256 = sha256;
}

QString ModuleList::sourceDest(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    return position < 0 ? QString() : sourceList.at(position).dest;
}

void ModuleList::setSourceDest(int sourceId, const QString &dest)
{
    const int position = sourceIndex(sourceId);
    if (position >= 0)
        sourceList[position].dest = dest;
}

QString ModuleList::sourceCommands(int sourceId) const
{
    const int position = sourceIndex(sourceId);
    if (position < 0)
        return QString();
    return QStringList(sourceList.at(position).commands).join(QLatin1Char('\n'));
}

void ModuleList::setSourceCommands(int sourceId, const QString &commands)
{
    const int position = sourceIndex(sourceId);
    if (position >= 0)
        sourceList[position].commands
            = commands.split(QLatin1Char('\n'), Qt::SkipEmptyParts, Qt::CaseSensitive);
}

int ModuleList::moduleIndex(int moduleId) const
{
    return moduleIdList.indexOf(moduleId);
}

int ModuleList::sourceIndex(int sourceId) const
{
    const auto it = sourceOwner.constFind(sourceId);
    if (it == sourceOwner.constEnd())
        return -1;
    return static_cast<int>(std::distance(sourceOwner.constBegin(), it));
}

QList<AppModule> ModuleList::modulesWithSources() const
{
    QList<AppModule> modules;
    for (int j = 0; j < moduleList.size(); ++j) {
        AppModule module = moduleList.at(j);
        for (auto it = sourceOwner.constBegin(); it != sourceOwner.constEnd(); ++it) {
            if (it.value() != moduleIdList.at(j))
                continue;
            const int position = sourceIndex(it.key());
            if (position >= 0 && position < sourceList.size())
                module.sources.append(sourceList.at(position));
        }
        modules.append(module);
    }
    return modules;
}
