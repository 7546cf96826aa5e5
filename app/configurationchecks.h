#ifndef CONFIGURATIONCHECKS_H
#define CONFIGURATIONCHECKS_H

#include "buildsettings.h"
#include "cmakeproject.h"
#include "qmakeprojectfile.h"
#include "runtimeentry.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Ui {
class BuildWizard;
}
class QWidget;

// What is checked when the configuration page is left, before the build starts: what
// flatpak-builder would refuse or what would lose the package, said in an error box, and what
// the user may pass after a question (a Qt module the SDK lacks, a CMake program without an
// install rule, files from outside the project). The boxes open over window; a question
// answered stays answered while the answer holds.
class ConfigurationChecks {
    // Its texts are the wizard window's, whose fields it fills.
    Q_DECLARE_TR_FUNCTIONS(BuildWizard)

public:
    // What the wizard knows of the project beyond the configuration page's fields.
    struct Project {
        QString buildPath;
        // The local folder of the project's own source; empty when the wizard added none, or
        // when it is fetched from elsewhere.
        QString ownSourceFolder;
        // The folder the build's qmake runs in (see BuildWizard::projectSourceRoot()).
        QString sourceRoot;
        // What the build would be made from, without the project's own source (the folder
        // the user chose on the project page).
        BuildSettings settings;
        // What the project's files say: a qmake project's files, or a CMake project.
        QList<QmakeProjectFile> projectFiles;
        CmakeProject cmakeProject;
        // The installed runtime trees, system-wide and the user's own; empty means flatpak's
        // own places.
        QString runtimeRoot;
        QString userRuntimeRoot;
        // The installed runtimes and SDKs as the Environment tab lists them.
        QList<RuntimeEntry> installed;
    };

    ConfigurationChecks(Ui::BuildWizard *ui, QWidget *window);

    // Every check in turn; false at the first the user must correct or chose to go back from.
    // installTargets is the CMake programs the build installs through its own file, as the
    // install rule question leaves them.
    bool checkBuildSettings(const Project &project, QStringList *installTargets);
    // A chosen signing key that gpg does not hold (one a settings file named) would fail the
    // build only at its end: refused now, on the Environment tab.
    bool checkSigningKey(const Project &project);
    // A Qt module the chosen SDK lacks fails the build in the compiler after minutes: said
    // now, as a warning the user may pass (the module may come from a module of the build).
    bool confirmQtModules(const Project &project);
    // A library (LIBS' -lNAME) or pkg-config package (PKGCONFIG) the chosen SDK lacks and no
    // dependency module provides: the same kind of warning, once for the same list.
    bool confirmLibraries(const Project &project);
    // A source or icon picked from elsewhere goes into a package that others receive: its
    // full path is shown once before the build, so that nothing private is packed unnoticed.
    bool confirmOutsidePaths(const Project &project);
    // A CMake program without an install rule would be left out of the package: said before
    // the build, with the offer to install it through a file of the build's own.
    bool confirmInstallRules(const Project &project, QStringList *installTargets);

    // A branch at end of life is asked about once per wizard run: when it is chosen, or when
    // the page is left with it (typed in, loaded from a settings file, the only one
    // installed). False when the user would rather choose another.
    bool confirmEndOfLife(const QList<RuntimeEntry> &installedEntries);

    // Another project: the programs the user chose to build without an install rule no
    // longer hold.
    void forgetProject();

private:
    void showError(const QString &title, const QString &text);

    Ui::BuildWizard *ui;
    QWidget *window;
    // The files from outside the project the user last agreed to package.
    QStringList acceptedOutsidePaths;
    QStringList acceptedMissingLibraries;
    // The CMake programs without an install rule the user chose to build as they are.
    QStringList uninstalledAccepted;
    // The runtime branches at end of life the user chose to build on anyway ("name//branch").
    QSet<QString> acceptedEndOfLife;
};

#endif // CONFIGURATIONCHECKS_H
