#ifndef DEPENDENCYRULES_H
#define DEPENDENCYRULES_H

#include "buildsettings.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// What a dependency module may hold, whether typed in the wizard's dialog or read from a
// settings file from someone else's repository: its name names folders of flatpak-builder's,
// its build system is one flatpak-builder knows, its checksum and git reference have their
// forms. Each check returns why the module breaks a rule, as a sentence, or an empty text.
class DependencyRules {
    Q_DECLARE_TR_FUNCTIONS(DependencyRules)

public:
    // flatpak-builder's build systems a dependency may use, in the dialog's order.
    static QStringList buildSystems();
    // A git reference of 40 hexadecimal digits is a commit; anything else is a tag.
    static bool isCommitId(const QString &version);
    // A local archive or repository: a path or a file: URL, as opposed to a download.
    static bool isLocal(const QString &location);
    // A SHA-256 checksum as written: 64 hexadecimal digits.
    static bool isSha256(const QString &text);

    // The first problem of one dependency.
    static QString problem(const BuildSettings::Dependency &dependency);
    // The first problem of the whole list: each dependency's, then a name used twice or the
    // application module's name (flatpak-builder keeps each module's files under its name);
    // index (when given) receives the position of the module it is about, or -1.
    static QString listProblem(const QList<BuildSettings::Dependency> &dependencies,
        const QString &appModuleName, int *index = nullptr);
};

#endif // DEPENDENCYRULES_H
