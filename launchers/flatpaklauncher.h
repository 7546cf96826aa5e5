#ifndef FLATPAKLAUNCHER_H
#define FLATPAKLAUNCHER_H

#include "commandlauncher.h"

class FlatpakLauncherPrivate;

// Runs flatpak-builder (repository build, and a program run inside the finished build
// directory) and flatpak (bundle export, and a bundle installed).
//
// The operations check their inputs, start the tool, raise Running and return; the end
// of the run comes as Finished. A tool that cannot be started raises no Finished but
// launcher_error(ProgramNotFound), once, from the event loop. An operation called while
// the previous run is still going is refused with launcher_error(ProgramBusy).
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
    // URL of the .flatpakrepo file of the remote that provides the application's runtime;
    // stored in the bundle so that installing it can fetch the runtime. Empty: none.
    QString runtimeRepo() const;
    void setRuntimeRepo(const QString &url);
    // The branch the bundle exports; empty: flatpak's default, "master". A name flatpak
    // would not take for a branch (one starting with "-" would pass for an option) makes
    // exportBundle() refuse.
    QString branch() const;
    void setBranch(const QString &branch);
    // The public address of the web folder the repository is published in (an http or https
    // URL); stored in the bundle as the origin that `flatpak update` fetches newer commits
    // from. Empty: the bundle names none.
    QString repoUrl() const;
    void setRepoUrl(const QString &url);
    // The key the repository's commit and, for a web folder, its summary are signed with (a
    // fingerprint, or a long key ID: 40 or 16 hexadecimal digits); empty: unsigned. A key of
    // another form makes buildRepo() and updateRepo() refuse.
    QString gpgKey() const;
    void setGpgKey(const QString &key);
    // The keyring flatpak-builder and flatpak sign from (--gpg-homedir); empty: gpg's default.
    QString gpgHomeDir() const;
    void setGpgHomeDir(const QString &dir);
    // A file holding the public key the bundle carries, so that installing it checks the
    // commit's signature (build-bundle --gpg-keys); empty: none, no check.
    QString gpgKeysFile() const;
    void setGpgKeysFile(const QString &file);

    bool buildRepo(const QString &manifestFile, const QString &buildDir);
    bool exportBundle(const QString &bundleFile);
    // Makes the repository servable by a static web host: its summary, and static deltas from
    // each commit's parent (`flatpak build-update-repo --generate-static-deltas`); the summary
    // signed with gpgKey() when one is set.
    bool updateRepo();
    // Starts commandLine (the program, then its arguments) in the sandbox of the build
    // directory, as `flatpak-builder --run` does: nothing is installed. Runs in the working
    // directory, where flatpak-builder keeps its state.
    bool runInBuild(
        const QString &manifestFile, const QString &buildDir, const QStringList &commandLine);
    // Installs a bundle file without asking, for the user who runs it or for all users.
    bool installBundle(const QString &bundleFile, bool forUser);

signals:
    void launcher_error(FlatpakLauncher::launcher_error_code errCode);

protected slots:
    void onPrivateEvent(int eventType) override;

private:
    FlatpakLauncherPrivate *priv() const;
    // Appends --gpg-sign and --gpg-homedir for gpgKey(); false for a key of another form.
    bool appendSigning(QStringList &args) const;
    bool startTool(const QString &program, const QStringList &args, bool applyWorkingDir);
};

#endif // FLATPAKLAUNCHER_H
