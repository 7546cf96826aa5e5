/*
 * Edits one dependency module and judges the entries while the user works. The widgets hold the
 * state: dependency() builds a record from them, problem() examines that record, and
 * refreshProblem() turns the verdict into the message and the state of the OK button. Only the
 * taken names and the last checksum failure are kept outside the widgets, and both feed into
 * problem(). Whatever changes an entry must end in refreshProblem(), or the message and the button
 * go stale.
 */
#include "dialogdependencymodule.h"
#include "ui_dialogdependencymodule.h"

#include "dependencyrules.h"
#include "filechecksum.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

namespace {

// The origin box's entries, in its order.
enum Origin { ArchiveOrigin = 0, GitOrigin = 1 };

} // namespace

DialogDependencyModule::DialogDependencyModule(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::DialogDependencyModule)
{
    ui->setupUi(this);
    ui->comboBuildSystem->addItems(DependencyRules::buildSystems());
    // These connections come after setupUi(), which has already connected
    // on_textLocation_textChanged(). Qt calls slots in the order they were connected, so a new
    // location clears the old checksumProblem before refreshProblem() reads it.
    for (QLineEdit *edit :
        { ui->textName, ui->textLocation, ui->textSha256, ui->textVersion, ui->textOptions })
        connect(edit, SIGNAL(textChanged(QString)), this, SLOT(refreshProblem()));
    connect(ui->textCommands, SIGNAL(textChanged()), this, SLOT(refreshProblem()));
    // Loading an empty module runs the checks once, so the message and OK are right before
    // anything is typed.
    setDependency(BuildSettings::Dependency());
}

DialogDependencyModule::~DialogDependencyModule()
{
    delete ui;
}

void DialogDependencyModule::setDependency(const BuildSettings::Dependency &dependency)
{
    ui->textName->setText(dependency.name);
    // The box knows two origins, so any source type other than git shows as an archive.
    ui->comboOrigin->setCurrentIndex(
        dependency.sourceType == BuilderInstance::GitSource ? GitOrigin : ArchiveOrigin);
    ui->textLocation->setText(dependency.location);
    ui->textSha256->setText(dependency.sha256);
    ui->textVersion->setText(dependency.version);
    // A build system this version does not know shows as none, and the problem says so.
    ui->comboBuildSystem->setCurrentIndex(
        DependencyRules::buildSystems().indexOf(dependency.buildSystem));
    ui->textOptions->setText(dependency.configureOptions);
    ui->textCommands->setPlainText(dependency.buildCommands);
    checksumProblem.clear();
    showKindFields();
    // The setters above may have triggered checks on a half-filled form; this last one sees all
    // the fields together.
    refreshProblem();
}

BuildSettings::Dependency DialogDependencyModule::dependency() const
{
    BuildSettings::Dependency dependency;
    dependency.name = ui->textName->text().trimmed();
    const bool git = ui->comboOrigin->currentIndex() == GitOrigin;
    dependency.sourceType = git ? BuilderInstance::GitSource : BuilderInstance::ArchiveSource;
    dependency.location = ui->textLocation->text().trimmed();
    // Only the field that belongs to the origin is read. Text left in the disabled one stays out
    // of the record, so a commit typed before switching to an archive is not passed on.
    if (git)
        dependency.version = ui->textVersion->text().trimmed();
    else
        dependency.sha256 = ui->textSha256->text().trimmed().toLower();
    dependency.buildSystem = ui->comboBuildSystem->currentText();
    dependency.configureOptions = ui->textOptions->text().trimmed();
    if (dependency.buildSystem == QLatin1String("simple"))
        dependency.buildCommands = ui->textCommands->toPlainText().trimmed();
    return dependency;
}

void DialogDependencyModule::setTakenNames(const QStringList &names)
{
    takenNames = names;
    refreshProblem();
}

QString DialogDependencyModule::problem() const
{
    const BuildSettings::Dependency entered = dependency();
    // The first problem found is the one shown: the general rules, then the name, then the file,
    // and last a failed checksum computation.
    QString rules = DependencyRules::problem(entered);
    if (!rules.isEmpty())
        return rules;
    // The comparison is case-sensitive and uses the trimmed name, so added spaces do not make a
    // name distinct.
    if (takenNames.contains(entered.name))
        return tr("Another module of the build is named \"%1\".").arg(entered.name);
    const QString archive = localArchive();
    if (!archive.isEmpty() && !QFileInfo(archive).isFile())
        return tr("%1 is not a file on this computer.").arg(archive);
    return checksumProblem;
}

void DialogDependencyModule::on_comboOrigin_currentIndexChanged(int)
{
    showKindFields();
    refreshProblem();
}

void DialogDependencyModule::on_comboBuildSystem_currentIndexChanged(int)
{
    showKindFields();
    refreshProblem();
}

void DialogDependencyModule::on_buttonBrowse_clicked()
{
    const bool git = ui->comboOrigin->currentIndex() == GitOrigin;
    // For a repository localArchive() is empty, so the folder dialog opens without a suggested
    // start.
    const QString start = localArchive();
    const QString path = git
        ? QFileDialog::getExistingDirectory(this, tr("Select repository"), start)
        : QFileDialog::getOpenFileName(this, tr("Select archive"), start,
            tr("Archives (*.tar *.tar.gz *.tgz *.tar.bz2 *.tar.xz *.tar.zst *.zip);;All files "
               "(*)"));
    if (path.isEmpty())
        return;
    // flatpak-builder clones a repository from a URL.
    ui->textLocation->setText(git ? QUrl::fromLocalFile(path).toString() : path);
    // The checksum slot reads the archive's path back from the location field, so the field must
    // be set first.
    if (!git)
        on_buttonChecksum_clicked();
}

void DialogDependencyModule::on_buttonChecksum_clicked()
{
    const QString archive = localArchive();
    if (archive.isEmpty())
        return;
    // fileChecksumHex() reads regular files only: a FIFO or device is never waited on.
    const QString sum = fileChecksumHex(archive, Sha256);
    checksumProblem = sum.isEmpty()
        ? tr("The checksum of %1 could not be computed: it is missing, unreadable or no "
             "regular file.")
              .arg(archive)
        : QString();
    // On failure the checksum field keeps its text, and checksumProblem is what holds OK back
    // until the location changes or a later computation succeeds.
    if (!sum.isEmpty())
        ui->textSha256->setText(sum);
    // Needed even after setText(), which emits nothing when the sum equals the text already there.
    refreshProblem();
}

void DialogDependencyModule::on_textLocation_textChanged(const QString &)
{
    // The last Compute was about another file.
    checksumProblem.clear();
}

void DialogDependencyModule::refreshProblem()
{
    // Message and button are both set from the same string, so OK is never disabled without a
    // reason on show.
    const QString found = problem();
    ui->labelProblem->setText(found);
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(found.isEmpty());
}

QString DialogDependencyModule::localArchive() const
{
    if (ui->comboOrigin->currentIndex() != ArchiveOrigin)
        return QString();
    QString location = ui->textLocation->text().trimmed();
    if (location.isEmpty() || !DependencyRules::isLocal(location))
        return QString();
    if (location.startsWith(QLatin1String("file:")))
        return QUrl(location).toLocalFile();
    return location;
}

// Fields that do not apply are disabled but not cleared, so switching back brings the earlier
// entries into use again.
void DialogDependencyModule::showKindFields()
{
    const bool git = ui->comboOrigin->currentIndex() == GitOrigin;
    ui->textSha256->setEnabled(!git);
    ui->buttonChecksum->setEnabled(!git);
    ui->textVersion->setEnabled(git);
    ui->textCommands->setEnabled(ui->comboBuildSystem->currentText() == QLatin1String("simple"));
}
