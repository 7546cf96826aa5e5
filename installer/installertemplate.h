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
};

#endif // INSTALLERTEMPLATE_H
