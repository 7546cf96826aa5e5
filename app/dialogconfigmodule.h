#ifndef DIALOGCONFIGMODULE_H
#define DIALOGCONFIGMODULE_H

#include <QDialog>
#include <QString>

namespace Ui {
class DialogConfigModule;
}

// Edits one source of a module: its type, location, version and commands. The caller
// fills the public fields before exec() and reads them afterwards; they change only
// when the user presses OK.
class DialogConfigModule : public QDialog {
    Q_OBJECT

public:
    explicit DialogConfigModule(QWidget *parent = nullptr);
    ~DialogConfigModule() override;

    int type;
    QString url;
    QString version;
    QString command;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    void on_buttonBox_accepted();

private:
    Ui::DialogConfigModule *ui;
};

#endif // DIALOGCONFIGMODULE_H
