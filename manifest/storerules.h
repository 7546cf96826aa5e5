#ifndef STORERULES_H
#define STORERULES_H

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The rules Flathub's linter applies to a manifest that can be checked here, without the
// network: the sandbox's finish-args and the sources' checksums. Each problem is named as the
// linter names it (a rule of this program's own where the linter has none), then a colon and
// what breaks it; no problem gives an empty list.
class StoreRules {
public:
    // Host or home file access, the whole system or session bus, portals asked for by name,
    // own-name of the application's own ID, and the X11 and Wayland combinations the linter
    // refuses.
    static QStringList finishArgsProblems(const QStringList &finishArgs, const QString &appId);
    // MD5 checksums, and archives without a SHA-256 (or SHA-512) that flatpak-builder could
    // check, in every module (nested ones too).
    static QStringList sourceProblems(const QJsonObject &manifest);
    // Both, for a manifest as written (its "app-id" or "id", its "finish-args").
    static QStringList problems(const QJsonObject &manifest);
    // Whether a problem is one the store's reviewers grant when the submission gives a reason
    // (host or home file access, the whole system or session bus), rather than refuse.
    static bool grantedWithReason(const QString &problem);
};

#endif // STORERULES_H
