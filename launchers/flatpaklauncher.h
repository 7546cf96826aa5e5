#ifndef FLATPAKLAUNCHER_H
#define FLATPAKLAUNCHER_H

#include "commandlauncher.h"

// Runs flatpak-builder (repository build) and flatpak build-bundle (bundle export).
class FlatpakLauncher : public CommandLauncher {
    Q_OBJECT

public:
    enum launcher_error_code {
        NoError = 0,
        PermissionDenied = 1,
        AppIdEmpty = 2,
        RepoDirEmpty = 3,
        BuildDirEmpty = 4,
        ProgramNotFound = 129, // also: the program could not be started
        ProgramBusy = 130,
    };
    Q_ENUM(launcher_error_code)

    FlatpakLauncher();
    ~FlatpakLauncher() override;

    QString flatpakPath() const;
    void setFlatpakPath(const QString &path);
    QString builderToolPath() const;
    void setBuilderToolPath(const QString &path);
    QString appID() const;
    void setAppID(const QString &appID);
    QString repoDir() const;
    void setRepoDir(const QString &dir);

    bool buildRepo(const QString &manifestFile, const QString &buildDir);
    bool exportBundle(const QString &bundleFile);

signals:
    void launcher_error(FlatpakLauncher::launcher_error_code errCode);
};

#endif // FLATPAKLAUNCHER_H
