#ifndef INSTALLERTEMPLATE_H
#define INSTALLERTEMPLATE_H

#include <QString>
#include <QStringList>

// The installer stub's C template ("header.c" and "header.h"), carried as resources
// under /installer.
class InstallerTemplate {
public:
    // ":/installer/header.c" and ":/installer/header.h", in this order.
    static QStringList resourceFiles();
    // Writes both template files into dir as "header.c" and "header.h".
    // False (with a reason in *error when given) when a file could not be written.
    static bool writeTo(const QString &dir, QString *error = nullptr);

    // How this machine compiles the stub so that it starts on any x86-64 Linux: with musl-gcc,
    // linked statically, where musl is installed; else with gcc against glibc, through the
    // stub's own entry point so that it needs no glibc newer than 2.2.5 (x86-64 only). Both
    // compile for size (-Os) and leave out what only makes the file longer.
    struct Compiler {
        QString program;
        // Options after the macro definitions, before the source file.
        QStringList arguments;
        bool staticLink = false;
    };
    static Compiler compiler();
    // The same for a given compiler program: musl-gcc links statically, anything else
    // dynamically against glibc.
    static Compiler compiler(const QString &program);
};

#endif // INSTALLERTEMPLATE_H
