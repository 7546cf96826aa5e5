#ifndef MODULETABLES_H
#define MODULETABLES_H

#include "buildsettings.h"

#include <QCoreApplication>

namespace Ui {
class BuildWizard;
}
class BuilderInstance;
class DialogConfigModule;
class DialogDependencyModule;
class QWidget;

// The Modules tab's two tables: the sources of the application's module (the builder's own
// list, edited in place through the source dialog) and the dependency modules built before it
// (DependencyModel, edited through the dependency dialog). The dialogs open over window.
class ModuleTables {
    // Its texts are the wizard window's, whose fields it fills.
    Q_DECLARE_TR_FUNCTIONS(BuildWizard)

public:
    ModuleTables(Ui::BuildWizard *ui, QWidget *window, BuilderInstance &builder);

    // The tables' columns, delegate and model, once the form is set up.
    void setUpForm();

    // The source table shows module's sources again.
    void refreshModuleTable(int module);
    void addSource(int module);
    void removeCurrentSource(int module);
    // Opens the source dialog on the table's current row; the id of the source whose type,
    // location or version the user changed, -1 when none was.
    int editCurrentSource(int module);

    void addDependency(int module);
    void editCurrentDependency(int module);
    void removeCurrentDependency();

private:
    // Opens the dependency dialog on the module in row (-1: a new one); true when it was
    // taken, with the module in *dependency. Its name must differ from every other module's,
    // the application's module (module) too.
    bool editDependency(int module, int row, BuildSettings::Dependency *dependency);

    Ui::BuildWizard *ui;
    QWidget *window;
    BuilderInstance &builder;
    // Made when first needed, children of window.
    DialogConfigModule *moduleDialog = nullptr;
    DialogDependencyModule *dependencyDialog = nullptr;
};

#endif // MODULETABLES_H
