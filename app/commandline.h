#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>
#include <QStringList>

// The program's command line: --help, --version and the headless build
// (crateforge build FILE.json ...). Without arguments the program is the wizard.
class CommandLine {
public:
    // Exit statuses of the command line's own failures; a failed build exits with
    // HeadlessBuild::exitStatus() of the builder's error code instead (see helpText()).
    enum ExitStatus {
        Success = 0,
        UsageError = 64,
        // damaged, foreign or from a newer version; or its package file would be overwritten
        // by the build's own files
        SettingsRefused = 65,
        SettingsUnreadable = 66,
        // the package was built, but --publish wrote nothing: the export is not ready, or its
        // folder cannot be written
        PublishRefused = 67,
        // the signing key (the file's or --gpg-key's) is not among the user's secret keys, or
        // gpg cannot list them
        SigningKeyMissing = 68,
    };

    // Whether the arguments are for the command line rather than for the wizard: a command
    // word, a "--" option, -h or -v. Qt's own one-dash options (-platform, -style ...) still
    // go to the wizard.
    static bool wanted(int argc, char **argv);

    // Runs what the arguments (program name first) ask for and returns the exit status. Needs
    // a QCoreApplication, and no display.
    static int run(const QStringList &arguments);

    static QString helpText();
    static QString versionText();
};

#endif // COMMANDLINE_H
