#ifndef APPIDRULES_H
#define APPIDRULES_H

#include <QString>

// flatpak's rules for application IDs: at least three elements separated by dots, each
// non-empty and starting with a letter or "_", made of ASCII letters, digits and "_",
// "-" allowed in the last element only, 255 characters at most.
class AppIdRules {
public:
    // A valid ID for a project called projectName: "com.example." and the name made
    // into a valid last element.
    static QString propose(const QString &projectName);

    // Why id is not valid, as a sentence for the user; empty when it is valid.
    static QString problem(const QString &id);
};

#endif // APPIDRULES_H
