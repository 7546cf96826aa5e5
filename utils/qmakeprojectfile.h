#ifndef QMAKEPROJECTFILE_H
#define QMAKEPROJECTFILE_H

#include <QString>
#include <QStringList>

// What a plain reading of one buildable qmake project file (not a subdirs one) tells.
struct QmakeProjectFile {
    QString path; // absolute path of the .pro file
    QString templateName; // TEMPLATE: "app" when the file sets none
    QString target; // TARGET, or the file's base name when it sets none or one not understood
    bool staticLibrary = false; // a lib with CONFIG += staticlib (or static)
    bool plugin = false; // a lib with CONFIG += plugin
    // target.path and DESTDIR with the variables the file sets substituted; "$$PREFIX"
    // stays as written so that the install prefix can be recognised. Empty when unknown.
    QString installPath;
    QString destDir;
    QStringList qtModules; // QT: the Qt modules it uses ("core gui" unless it says otherwise)
    QStringList libs; // LIBS, word by word
    QStringList pkgConfig; // PKGCONFIG: the pkg-config packages it uses
};

// One INSTALLS entry other than target, as a plain reading of a project file (a subdirs
// one too) tells it.
struct QmakeInstallEntry {
    QString projectDir; // the folder of the project file that names it
    QString path; // its .path as read; empty when not understood
    QStringList files; // its .files as written, relative to projectDir
};

#endif // QMAKEPROJECTFILE_H
