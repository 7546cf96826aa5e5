#ifndef DIALOGCONFIGMODULE_H
#define DIALOGCONFIGMODULE_H

#include "buildsettings.h"

#include <QDialog>
#include <QString>

namespace Ui {
class DialogConfigModule;
}

// Edits one source of a module: its type, location, version, checksum, destination folder
// and commands. The caller fills the public fields before exec() and reads them
// afterwards; they change only when the user presses OK on valid entries.
class DialogConfigModule : public QDialog {
    Q_OBJECT

public:
    explicit DialogConfigModule(QWidget *parent = nullptr);
    ~DialogConfigModule() override;

    int type;
    QString url;
    QString version;
    QString command;
    QString sha256; // lower-case hexadecimal, or empty
    QString dest; // folder inside the build directory, or empty

    // The fields above as one source record, and back.
    BuildSettings::Source source() const;
    void setSource(const BuildSettings::Source &source);

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_comboBox_currentIndexChanged(int index);
    void on_buttonBrowse_clicked();

private:
    QString entryProblem() const;

    Ui::DialogConfigModule *ui;
};

#endif // DIALOGCONFIGMODULE_H
