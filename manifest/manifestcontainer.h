#ifndef MANIFESTCONTAINER_H
#define MANIFESTCONTAINER_H

#include "appbuildoptions.h"
#include "appmodule.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class ManifestContainerPrivate;

// The flatpak-builder manifest of one build, held in memory, with its JSON form.
class ManifestContainer : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appID READ appID WRITE setAppID)
    Q_PROPERTY(QString branch READ branch WRITE setBranch)
    Q_PROPERTY(QString runtime READ runtime WRITE setRuntime)
    Q_PROPERTY(QString runtimeVer READ runtimeVer WRITE setRuntimeVer)
    Q_PROPERTY(QString sdkName READ sdkName WRITE setSdkName)
    Q_PROPERTY(QString command READ command WRITE setCommand)
    Q_PROPERTY(bool sepLocale READ sepLocale WRITE setSepLocale)
    Q_PROPERTY(QList<QString> tags READ tags WRITE setTags)
    Q_PROPERTY(AppBuildOptions buildOptions READ buildOptions WRITE setBuildOptions)
    Q_PROPERTY(QList<QString> finishArgs READ finishArgs WRITE setFinishArgs)

public:
    // Results of fromJson().
    enum LoadResult {
        LoadOk = 0,
        LoadNotJson = 1,
        LoadIncomplete = 2,
    };

    ManifestContainer();
    ~ManifestContainer() override;

    QString appID() const;
    void setAppID(const QString &appID);
    QString branch() const;
    void setBranch(const QString &branch);
    QString runtime() const;
    void setRuntime(const QString &runtime);
    QString runtimeVer() const;
    void setRuntimeVer(const QString &runtimeVer);
    QString sdkName() const;
    void setSdkName(const QString &sdkName);
    QString command() const;
    void setCommand(const QString &command);
    bool sepLocale() const;
    void setSepLocale(const bool &sepLocale);
    QList<QString> tags() const;
    void setTags(const QList<QString> &tags);
    AppBuildOptions buildOptions() const;
    void setBuildOptions(const AppBuildOptions &buildOptions);
    QList<QString> finishArgs() const;
    void setFinishArgs(const QList<QString> &finishArgs);
    // The project's own desktop file and icon name, which flatpak-builder renames after
    // the application ID; empty when the build generates them.
    QString renameDesktopFile() const;
    void setRenameDesktopFile(const QString &fileName);
    QString renameIcon() const;
    void setRenameIcon(const QString &iconName);
    // The project's own AppStream file (in share/metainfo or share/appdata), renamed after the
    // application ID the same way; empty when the build writes the metainfo.
    QString renameAppDataFile() const;
    void setRenameAppDataFile(const QString &fileName);

    QList<AppModule> modules() const;
    void addModule(const AppModule &module);
    AppModule module(const QString &name) const;
    void setModule(const QString &name, const AppModule &module);
    void removeModule(const QString &name);
    void clearModules();

    QByteArray toJson() const;
    int fromJson(const QByteArray &text);

private:
    Q_DISABLE_COPY(ManifestContainer)
    ManifestContainerPrivate *d;
};

#endif // MANIFESTCONTAINER_H
