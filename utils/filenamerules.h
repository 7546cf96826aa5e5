#ifndef FILENAMERULES_H
#define FILENAMERULES_H

#include <QString>

// Names that a settings file or a wizard field hands to flatpak-builder, which joins them to
// folders of its own: each must stay a name inside that folder. Every function returns why a
// name breaks its rule, as a sentence for the user, or an empty text when it keeps it.
class FileNameRules {
public:
    // A file in one of the build's own folders (the desktop file and the icon that
    // rename-desktop-file and rename-icon name): no "/", no leading "." (which also keeps
    // out "." and ".." and hidden files). Empty stands for "none" and passes.
    static QString plainNameProblem(const QString &name);
    // A script source's file name, written into the module's build folder: no "/", not "."
    // or "..". Empty passes (flatpak-builder then picks the name).
    static QString scriptNameProblem(const QString &name);
    // A source's dest, a folder inside the module's build folder: a relative path without
    // a ".." part. Empty (the top) passes.
    static QString destProblem(const QString &dest);
};

#endif // FILENAMERULES_H
