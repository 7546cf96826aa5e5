#ifndef QMAKEPROJECTFILE_H
#define QMAKEPROJECTFILE_H

#include <QString>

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
};

#endif // QMAKEPROJECTFILE_H
