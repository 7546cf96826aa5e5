#ifndef MODULELIST_H
#define MODULELIST_H

#include "appmodule.h"
#include "appsource.h"
#include "builderinstance.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// The modules of a build and their sources, each reached by an id that stays valid while
// other entries come and go. Sources are kept in one list in the order they were added;
// each belongs to the module whose id it was added for, even one that is gone (such a
// source is left out of the manifest).
class ModuleList {
public:
    int addModule();
    void removeModule(int moduleId);
    // Drops every module and source; ids start again at 1.
    void clear();
    QVector<int> moduleIds() const;
    QString moduleName(int moduleId) const;
    void setModuleName(int moduleId, const QString &name);
    QString moduleSubdir(int moduleId) const;
    void setModuleSubdir(int moduleId, const QString &subdir);
    QString moduleBuildsystem(int moduleId) const;
    void setModuleBuildsystem(int moduleId, const QString &buildsystem);
    bool moduleBuilddir(int moduleId) const;
    void setModuleBuilddir(int moduleId, bool builddir);
    QStringList moduleConfigOpts(int moduleId) const;
    void setModuleConfigOpts(int moduleId, const QStringList &options);
    QStringList moduleBuildCommands(int moduleId) const;
    void setModuleBuildCommands(int moduleId, const QStringList &commands);
    bool moduleNoAutogen(int moduleId) const;
    void setModuleNoAutogen(int moduleId, bool noAutogen);

    int addSource(int moduleId);
    void removeSource(int sourceId);
    QVector<int> sourceIds(int moduleId) const;
    BuilderInstance::SourceType sourceType(int sourceId) const;
    void setSourceType(int sourceId, BuilderInstance::SourceType type);
    // The URL or path, or for a script or shell source the file name it is written to.
    QString sourceLocation(int sourceId) const;
    void setSourceLocation(int sourceId, const QString &location);
    QString sourceVersion(int sourceId) const;
    void setSourceVersion(int sourceId, const QString &version);
    // A git source's commit (40 hexadecimal digits) or else tag, in place of a branch.
    QString sourceGitReference(int sourceId) const;
    void setSourceGitReference(int sourceId, const QString &reference);
    // One command a line.
    QString sourceCommands(int sourceId) const;
    void setSourceCommands(int sourceId, const QString &commands);
    // An archive's or file's SHA-256 (hexadecimal); the folder inside the build directory.
    QString sourceSha256(int sourceId) const;
    void setSourceSha256(int sourceId, const QString &sha256);
    QString sourceDest(int sourceId) const;
    void setSourceDest(int sourceId, const QString &dest);

    // Positions in moduleList and sourceList, -1 for an unknown id.
    int moduleIndex(int moduleId) const;
    int sourceIndex(int sourceId) const;
    // The modules in their order, each carrying its sources in theirs: what the manifest
    // lists.
    QList<AppModule> modulesWithSources() const;

    // The build changes sources in place (checksums, packed directories), so the lists
    // stay open to it.
    QList<int> moduleIdList;
    QMap<int, int> sourceOwner; // source id -> module id, in the order of sourceList
    QList<AppModule> moduleList;
    QList<AppSource> sourceList;
};

#endif // MODULELIST_H
