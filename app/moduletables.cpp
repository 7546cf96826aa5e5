#include "moduletables.h"
#include "ui_buildwizard.h"

#include "builderinstance.h"
#include "dependencymodel.h"
#include "dialogconfigmodule.h"
#include "dialogdependencymodule.h"
#include "sourcerecord.h"
#include "wrappedtextdelegate.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableWidget>

namespace {

DependencyModel *dependencyModel(Ui::BuildWizard *ui)
{
    return qobject_cast<DependencyModel *>(ui->tableDependencies->model());
}

} // namespace

ModuleTables::ModuleTables(Ui::BuildWizard *ui, QWidget *window, BuilderInstance &builder)
    : ui(ui)
    , window(window)
    , builder(builder)
{
}

void ModuleTables::setUpForm()
{
    ui->tableModule->setHorizontalHeaderLabels({ tr("ID"), tr("Type"), tr("Path / URL") });
    ui->tableModule->hideColumn(0);
    // The project's path or git URL shows whole: the column breaks it onto further lines and
    // the rows grow to hold them.
    ui->tableModule->setItemDelegateForColumn(2, new WrappedTextDelegate(ui->tableModule));
    ui->tableModule->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // SettingsForm reads and writes the build's dependency modules here.
    ui->tableDependencies->setModel(new DependencyModel(ui->tableDependencies));
}

void ModuleTables::refreshModuleTable(int module)
{
    QTableWidget *table = ui->tableModule;
    table->setRowCount(0);
    const QVector<int> sources = builder.getSourceList(module);
    for (int row = 0; row < sources.size(); ++row) {
        const int id = sources.at(row);
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(QString::number(id)));
        table->setItem(row, 1,
            new QTableWidgetItem(BuilderInstance::sourceTypeName(builder.getSourceType(id))));
        table->setItem(row, 2, new QTableWidgetItem(builder.getSourceLocation(id)));
    }
}

void ModuleTables::addSource(int module)
{
    builder.addSource(module);
    refreshModuleTable(module);
}

void ModuleTables::removeCurrentSource(int module)
{
    const int row = ui->tableModule->currentRow();
    if (row < 0)
        return;
    builder.removeSource(ui->tableModule->item(row, 0)->text().toInt());
    refreshModuleTable(module);
}

int ModuleTables::editCurrentSource(int module)
{
    const int row = ui->tableModule->currentRow();
    if (row < 0)
        return -1;
    const int id = ui->tableModule->item(row, 0)->text().toInt();
    // Over the wizard, so that it opens in front of it and not somewhere else.
    if (!moduleDialog)
        moduleDialog = new DialogConfigModule(window);
    const BuildSettings::Source before = sourceOf(builder, id);
    moduleDialog->setSource(before);
    // The dialog changes its fields only on OK, so its result needs no look.
    moduleDialog->exec();
    const BuildSettings::Source after = moduleDialog->source();
    const bool changed = after.type != before.type || after.location != before.location
        || after.version != before.version;
    setSource(builder, id, after);
    refreshModuleTable(module);
    return changed ? id : -1;
}

void ModuleTables::addDependency(int module)
{
    BuildSettings::Dependency dependency;
    if (editDependency(module, -1, &dependency))
        dependencyModel(ui)->append(dependency);
}

void ModuleTables::editCurrentDependency(int module)
{
    const int row = ui->tableDependencies->currentIndex().row();
    BuildSettings::Dependency dependency;
    if (row >= 0 && editDependency(module, row, &dependency))
        dependencyModel(ui)->replace(row, dependency);
}

void ModuleTables::removeCurrentDependency()
{
    dependencyModel(ui)->remove(ui->tableDependencies->currentIndex().row());
}

bool ModuleTables::editDependency(int module, int row, BuildSettings::Dependency *dependency)
{
    DependencyModel *model = dependencyModel(ui);
    if (!dependencyDialog)
        dependencyDialog = new DialogDependencyModule(window);
    dependencyDialog->setDependency(
        row >= 0 ? model->dependencies().at(row) : BuildSettings::Dependency());
    dependencyDialog->setTakenNames(model->namesBesides(row) << builder.getModuleName(module));
    if (dependencyDialog->exec() != QDialog::Accepted)
        return false;
    *dependency = dependencyDialog->dependency();
    return true;
}
