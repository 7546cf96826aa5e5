#include "dialoganswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

DialogAnswerer::DialogAnswerer()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &DialogAnswerer::poll);
    m_timer.start();
}

void DialogAnswerer::expect(const Handler &handler)
{
    m_handlers << handler;
}

void DialogAnswerer::expectFileDialog(const QString &path)
{
    expect([path](QWidget *dialog) {
        auto *fileDialog = qobject_cast<QFileDialog *>(dialog);
        if (!fileDialog) {
            if (auto *other = qobject_cast<QDialog *>(dialog))
                other->reject();
            return;
        }
        // Typed into the name field, as a user does; the dialog reads it on accept.
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (name)
            name->setText(path);
        else
            fileDialog->selectFile(path);
        static_cast<QDialog *>(fileDialog)->accept();
    });
}

void DialogAnswerer::expectMessageBox()
{
    expect([](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else if (auto *other = qobject_cast<QDialog *>(dialog))
            other->reject();
    });
}

void DialogAnswerer::poll()
{
    // A reused dialog shown again is a new question.
    if (m_current && !m_current->isVisible())
        m_current.clear();
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible() || modal == m_current)
        return;
    m_current = modal;

    QString seen = QString::fromLatin1(modal->metaObject()->className()) + QStringLiteral(": ")
        + modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal))
        seen += QStringLiteral(": ") + box->text();

    // Answered from the event loop, once the dialog has finished opening.
    QPointer<QWidget> target(modal);
    if (m_handlers.isEmpty()) {
        m_unexpected << seen;
        QTimer::singleShot(0, modal, [target] {
            if (auto *dialog = qobject_cast<QDialog *>(target.data()))
                dialog->reject();
        });
        return;
    }
    m_answered << seen;
    const Handler handler = m_handlers.takeFirst();
    QTimer::singleShot(0, modal, [this, target, handler] {
        if (!target)
            return;
        handler(target);
        // A reused dialog may be shown again before the next poll: once this answer has
        // closed it, its next showing is a new question.
        if (!target->isVisible() && m_current == target)
            m_current.clear();
    });
}
