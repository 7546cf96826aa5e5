#ifndef SETTINGSFORM_H
#define SETTINGSFORM_H

#include "buildsettings.h"

namespace Ui {
class BuildWizard;
}
class BuilderInstance;
class QComboBox;

// The wizard's fields and the settings record, one part of the form at a time. Each read
// takes what its part shows into settings and leaves every field it does not show as it
// was, so that what a loaded settings file said and the wizard has no field for (the
// branch, desktop files off, a narrower sandbox) survives a round trip; each write puts
// settings on its part. Every field's read stands beside its write, in the same order.
class SettingsForm {
public:
    // The form of ui; the source table edits the sources of builder's module directly.
    SettingsForm(Ui::BuildWizard *ui, BuilderInstance *builder);

    // What the wizard builds when no settings file was loaded: desktop files made, the
    // sandbox of a desktop application (SandboxPermissions::defaults(): windows, GPU, sound,
    // network; the user's files only through the portals).
    static BuildSettings defaults();

    // Every part below. readForm() leaves sourceDir to the wizard (qmake's folder inside
    // the fetched source); writeForm() returns the id of the module it made.
    void readForm(BuildSettings &settings, int module) const;
    int writeForm(const BuildSettings &settings);

    // Pages 1 and 2: the project file, source folder, build path and package.
    void readPaths(BuildSettings &settings) const;
    void writePaths(const BuildSettings &settings);
    void readApplication(BuildSettings &settings) const;
    void writeApplication(const BuildSettings &settings);
    // The application's module: its name and sources; the modules built before it.
    void readModules(BuildSettings &settings, int module) const;
    int writeModules(const BuildSettings &settings);
    void readEnvironment(BuildSettings &settings) const;
    void writeEnvironment(const BuildSettings &settings);
    void readPermissions(BuildSettings &settings) const;
    void writePermissions(const BuildSettings &settings);

    // Selects key (a fingerprint or long key ID; empty: None) among the signing key choice's
    // entries; a key the list does not hold (not among the user's secret keys) gets an entry
    // of its own that says so, so that it is neither lost nor taken for another.
    static void showSigningKey(QComboBox *combo, const QString &key);

private:
    // The folder choices of the Permissions tab, in SandboxPermissions::folders()' order.
    QList<QComboBox *> folderBoxes() const;

    Ui::BuildWizard *ui;
    BuilderInstance *builder;
};

#endif // SETTINGSFORM_H
