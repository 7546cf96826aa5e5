/*
 * Edits one module source by way of public fields that are kept apart from the widgets.
 * showEvent() copies the fields into the widgets, and accept() copies the widgets back once
 * entryProblem() finds nothing wrong, so a cancelled dialog leaves the fields as they were. The
 * fields must therefore be filled before the dialog is shown. One table translates between combo
 * box positions and source types, and also fills the box.
 */
#include "dialogconfigmodule.h"
#include "ui_dialogconfigmodule.h"

#include "builderinstance.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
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
// Taken from the table itself, so a type added there reaches both lookups without a second edit.
static const int comboTypeCount = int(sizeof(comboTypes) / sizeof(comboTypes[0]));

// Gives the type's position in the table, 4 for ArchiveSource for example. A type that is not
// listed gives -1, which QComboBox takes as no selection.
static int comboIndexOfType(int type)
{
    for (int i = 0; i < comboTypeCount; ++i) {
        if (comboTypes[i] == type)
            return i;
    }
    return -1;
}

// The range check turns the -1 of an empty selection into UnknownSource instead of reading outside
// the table.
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
    // This also connects the on_..._... slots by name, which is why no connect() calls follow.
    ui->setupUi(this);
    // The names the source table shows, so that a type reads the same in both places.
    for (const BuilderInstance::SourceType sourceType : comboTypes)
        ui->comboBox->addItem(BuilderInstance::sourceTypeName(sourceType));
    // A combo box selects the first item added to it; without this the dialog would start out on
    // git.
    ui->comboBox->setCurrentIndex(-1);
    // The pattern has to allow fewer than 64 digits, or a checksum could not be typed one digit at
    // a time. The full length is checked by entryProblem().
    ui->textSha256->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9a-fA-F]{0,64}")), ui->textSha256));
    on_comboBox_currentIndexChanged(-1);
}

DialogConfigModule::~DialogConfigModule()
{
    delete ui;
}

// Reads the fields, not the widgets, so edits show up here only after accept() has stored them.
BuildSettings::Source DialogConfigModule::source() const
{
    BuildSettings::Source source;
    source.type = BuilderInstance::SourceType(type);
    source.location = url;
    source.version = version;
    source.commands = command;
    source.sha256 = sha256;
    source.dest = dest;
    return source;
}

void DialogConfigModule::setSource(const BuildSettings::Source &source)
{
    type = source.type;
    url = source.location;
    version = source.version;
    command = source.commands;
    sha256 = source.sha256;
    dest = source.dest;
}

void DialogConfigModule::showEvent(QShowEvent *event)
{
    ui->comboBox->setCurrentIndex(comboIndexOfType(type));
    // setCurrentIndex() emits nothing when the index stays the same, so the slot is called
    // directly to be sure that label, tooltip and Browse button fit the type.
    on_comboBox_currentIndexChanged(ui->comboBox->currentIndex());
    ui->textURL->setText(url);
    ui->textVersion->setText(version);
    ui->textCommand->setPlainText(command);
    ui->textSha256->setText(sha256);
    ui->textDest->setText(dest);
    event->accept();
}

// What the version field means depends on the kind of source.
void DialogConfigModule::on_comboBox_currentIndexChanged(int index)
{
    const int sourceType = typeOfComboIndex(index);
    if (sourceType == BuilderInstance::GitSource) {
        ui->label_3->setText(tr("&Branch :"));
        ui->textVersion->setToolTip(tr("The branch of the git repository to build"));
    } else if (sourceType == BuilderInstance::BzrSource) {
        ui->label_3->setText(tr("&Revision :"));
        ui->textVersion->setToolTip(tr("The revision of the bzr branch to build"));
    } else {
        ui->label_3->setText(tr("&Version :"));
        ui->textVersion->setToolTip(
            tr("The branch (git) or revision (bzr); other sources do not use it"));
    }
    // A script or shell source is written by the builder; there is nothing to choose.
    ui->buttonBrowse->setEnabled(
        sourceType != BuilderInstance::ScriptSource && sourceType != BuilderInstance::ShellSource);
}

void DialogConfigModule::on_buttonBrowse_clicked()
{
    const int sourceType = typeOfComboIndex(ui->comboBox->currentIndex());
    QString start = ui->textURL->text();
    if (start.startsWith(QLatin1String("file://")))
        start.remove(0, 7);
    const bool folder = sourceType == BuilderInstance::DirectorySource
        || sourceType == BuilderInstance::GitSource || sourceType == BuilderInstance::BzrSource;
    const QString path = folder
        ? QFileDialog::getExistingDirectory(
            this, tr("Select source folder"), start, QFileDialog::ShowDirsOnly)
        : QFileDialog::getOpenFileName(this, tr("Select source file"), start);
    // An empty path means the user cancelled; the location already entered stays.
    if (path.isEmpty())
        return;
    // A repository is cloned from a URL.
    const bool repository
        = sourceType == BuilderInstance::GitSource || sourceType == BuilderInstance::BzrSource;
    ui->textURL->setText(repository ? QStringLiteral("file://") + path : path);
}

// Why the entries cannot be taken as they are; empty when they can.
QString DialogConfigModule::entryProblem() const
{
    // An empty checksum is allowed. Only the length is tested, since the field's validator already
    // limits typing to hexadecimal digits.
    const QString checksum = ui->textSha256->text();
    if (!checksum.isEmpty() && checksum.size() != 64)
        return tr("A SHA-256 checksum has 64 hexadecimal digits; this one has %1.")
            .arg(checksum.size());
    // The path is cleaned before looking for "..", so only one that really climbs out is refused:
    // "src/../extra" becomes "extra" and passes, while "src/../../x" becomes "../x" and does not.
    const QString folder = ui->textDest->text();
    if (!folder.isEmpty()
        && (QDir::isAbsolutePath(folder)
            || QDir::cleanPath(folder).split(QLatin1Char('/')).contains(QStringLiteral(".."))))
        return tr("The destination must be a folder inside the build directory, such as "
                  "\"src/extra\".");
    return QString();
}

void DialogConfigModule::accept()
{
    const QString problem = entryProblem();
    if (!problem.isEmpty()) {
        QMessageBox::warning(this, tr("Source not valid"), problem, QMessageBox::Ok);
        // Leaving without QDialog::accept() keeps the dialog open with the entries intact, and no
        // field has been touched yet.
        return;
    }
    // The fields are stored before QDialog::accept() closes the dialog, because the caller reads
    // them as soon as exec() returns. The checksum is lowered here to keep the form the field
    // promises.
    type = typeOfComboIndex(ui->comboBox->currentIndex());
    url = ui->textURL->text();
    version = ui->textVersion->text();
    command = ui->textCommand->toPlainText();
    sha256 = ui->textSha256->text().toLower();
    dest = ui->textDest->text();
    QDialog::accept();
}
