#ifndef DIALOGDEPENDENCYMODULE_H
#define DIALOGDEPENDENCYMODULE_H

#include "buildsettings.h"

#include <QDialog>
#include <QString>
#include <QStringList>

namespace Ui {
class DialogDependencyModule;
}

// Adds or edits one dependency module: its name, the archive (with its SHA-256, computed for
// a local file) or git repository (with a commit or tag) it is built from, its build system,
// configure options and, for the simple build system, its commands. OK is offered only while
// the entries make a module DependencyRules accepts, under a name no other module has.
class DialogDependencyModule : public QDialog {
    Q_OBJECT

public:
    explicit DialogDependencyModule(QWidget *parent = nullptr);
    ~DialogDependencyModule() override;

    // Shows dependency in the fields.
    void setDependency(const BuildSettings::Dependency &dependency);
    // What the fields hold, each field only where the module's kind uses it.
    BuildSettings::Dependency dependency() const;
    // The names of the build's other modules, which this one cannot take.
    void setTakenNames(const QStringList &names);
    // Why the entries make no module; empty when they do.
    QString problem() const;

private slots:
    void on_comboOrigin_currentIndexChanged(int index);
    void on_comboBuildSystem_currentIndexChanged(int index);
    void on_buttonBrowse_clicked();
    void on_buttonChecksum_clicked();
    void on_textLocation_textChanged(const QString &text);
    void refreshProblem();

private:
    // The path of the local archive the location names; empty for a download or a repository.
    QString localArchive() const;
    void showKindFields();

    Ui::DialogDependencyModule *ui;
    QStringList takenNames;
    QString checksumProblem; // what the last Compute could not do
};

#endif // DIALOGDEPENDENCYMODULE_H
