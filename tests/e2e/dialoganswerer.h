#ifndef DIALOGANSWERER_H
#define DIALOGANSWERER_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Answers the modal dialogs that open while the wizard is driven, as a user at the screen
// would: one handler per expected dialog, in order. A dialog nobody expected (an error box
// in a walk that should succeed) is recorded and closed, so that no test waits for a user.
class DialogAnswerer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QWidget *dialog)>;

    DialogAnswerer();

    void expect(const Handler &handler);
    // Types path into a file dialog's name field and accepts.
    void expectFileDialog(const QString &path);
    // Presses OK on a message box.
    void expectMessageBox();

    int pending() const { return m_handlers.size(); }
    // "Class: title: text" of each dialog answered by a handler, and of the unexpected ones.
    const QStringList &answered() const { return m_answered; }
    const QStringList &unexpected() const { return m_unexpected; }

private slots:
    void poll();

private:
    QTimer m_timer;
    QList<Handler> m_handlers;
    QStringList m_answered;
    QStringList m_unexpected;
    QPointer<QWidget> m_current;
};

#endif // DIALOGANSWERER_H
