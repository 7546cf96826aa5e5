#include "dialogconfigmodule.h"
#include "ui_dialogconfigmodule.h"

#include "builderinstance.h"

#include <QShowEvent>

// The combo box's items in index order, by the source type each stands for.
static const BuilderInstance::SourceType comboTypes[] = {
    BuilderInstance::GitSource,
    BuilderInstance::BzrSource,
    BuilderInstance::PatchSource,
    BuilderInstance::DirectorySource,
    BuilderInstance::ArchiveSource,
    BuilderInstance::FileSource,
    BuilderInstance::ScriptSource,
    BuilderInstance::ShellSource,
};
static const int comboTypeCount = int(sizeof(comboTypes) / sizeof(comboTypes[0]));

static int comboIndexOfType(int type)
{
    for (int i = 0; i < comboTypeCount; ++i) {
        if (comboTypes[i] == type)
            return i;
    }
    return -1;
}

static int typeOfComboIndex(int index)
{
    if (index < 0 || index >= comboTypeCount)
        return BuilderInstance::UnknownSource;
    return comboTypes[index];
}

DialogConfigModule::DialogConfigModule(QWidget *parent)
    : QDialog(parent)
    , type(BuilderInstance::UnknownSource)
    , ui(new Ui::DialogConfigModule)
{
    ui->setupUi(this);
}

DialogConfigModule::~DialogConfigModule()
{
    delete ui;
}

void DialogConfigModule::showEvent(QShowEvent *event)
{
    ui->comboBox->setCurrentIndex(comboIndexOfType(type));
    ui->textURL->setText(url);
    ui->textVersion->setText(version);
    ui->textCommand->setText(command);
    event->accept();
}

void DialogConfigModule::on_buttonBox_accepted()
{
    type = typeOfComboIndex(ui->comboBox->currentIndex());
    url = ui->textURL->text();
    version = ui->textVersion->text();
    command = ui->textCommand->text();
}
