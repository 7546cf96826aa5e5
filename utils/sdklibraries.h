#ifndef SDKLIBRARIES_H
#define SDKLIBRARIES_H

#include <QString>
#include <QStringList>

// The libraries a project links (LIBS' -lNAME) and the pkg-config packages it names
// (PKGCONFIG) that an installed SDK does not provide, told by the SDK's own files (its
// library folders, and the .pc files in the folders pkg-config reads), so that a build that
// would fail in the linker or in qmake after minutes is warned about before it starts.
class SdkLibraries {
public:
    // The library names LIBS links: "foo" of "-lfoo" and of "-l foo"; each once, in order.
    // Words made by qmake's variables ("$$...", "$(...)") are left out: they are not known.
    static QStringList linkedNames(const QStringList &libsWords);

    // The names (each once, in order) for which no libNAME.so or libNAME.a lies in the SDK's
    // library folders (lib, lib64 and lib's architecture folders). Empty when sdkFiles has
    // no library folder: nothing can be told then.
    static QStringList missingLibraries(const QStringList &names, const QString &sdkFiles);
    // The pkg-config packages (each once, in order) without NAME.pc in the folders the SDK's
    // pkg-config reads (lib/pkgconfig, lib's architecture folders' pkgconfig, lib64/pkgconfig,
    // share/pkgconfig). Empty when the SDK has none of these folders.
    static QStringList missingPackages(const QStringList &names, const QString &sdkFiles);

    // names without those that one of the build's own modules provides: a module named
    // NAME, libNAME or NAME-VERSION (case aside, "lib" on either side aside).
    static QStringList notProvidedBy(const QStringList &names, const QStringList &moduleNames);
};

#endif // SDKLIBRARIES_H
