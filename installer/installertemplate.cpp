#include "installertemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

// The resources of a static library are registered only when its own code asks for them;
// Q_INIT_RESOURCE must be used outside any namespace.
static void initInstallerResources()
{
    Q_INIT_RESOURCE(installer);
}

static void ensureInstallerResources()
{
    static const bool registered = (initInstallerResources(), true);
    Q_UNUSED(registered);
}

QStringList InstallerTemplate::resourceFiles()
{
    // Callers may open the listed files themselves.
    ensureInstallerResources();
    return { QStringLiteral(":/installer/header.c"), QStringLiteral(":/installer/header.h") };
}

bool InstallerTemplate::writeTo(const QString &dir, QString *error)
{
    const QStringList resources = resourceFiles();
    for (const QString &resource : resources) {
        const QString destination
            = dir + QLatin1Char('/') + resource.mid(resource.lastIndexOf(QLatin1Char('/')) + 1);
        QFile source(resource);
        if (!source.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("Cannot read %1: %2").arg(resource, source.errorString());
            return false;
        }
        const QByteArray content = source.readAll();

        // A link left at the destination's name is replaced, never written through.
        QFile target(destination);
        const QFileInfo existing(destination);
        if ((existing.exists() || existing.isSymLink()) && !QFile::remove(destination)) {
            if (error)
                *error = QStringLiteral("Cannot replace %1")
                             .arg(QDir::toNativeSeparators(destination));
            return false;
        }
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || target.write(content) != content.size() || !target.flush()) {
            if (error)
                *error = QStringLiteral("Cannot write %1: %2")
                             .arg(QDir::toNativeSeparators(destination), target.errorString());
            target.close();
            QFile::remove(destination);
            return false;
        }
        target.close();
    }
    return true;
}

InstallerTemplate::Compiler InstallerTemplate::compiler()
{
    const QString musl = QStringLiteral("/usr/bin/musl-gcc");
    return compiler(QFileInfo(musl).isExecutable() ? musl : QStringLiteral("/usr/bin/gcc"));
}

InstallerTemplate::Compiler InstallerTemplate::compiler(const QString &program)
{
    Compiler result;
    result.program = program;
    result.staticLink = QFileInfo(program).fileName() == QLatin1String("musl-gcc");
    if (result.staticLink)
        result.arguments << QStringLiteral("-static");
#ifdef Q_PROCESSOR_X86_64
    else
        result.arguments << QStringLiteral("-nostartfiles")
                         << QStringLiteral("-DFPBUNDLE_INSTALLER_OWN_START");
#endif
    // The stub carries no unwind tables, and its code and read-only data share pages.
    result.arguments << QStringLiteral("-fno-asynchronous-unwind-tables")
                     << QStringLiteral("-Wl,-z,noseparate-code");
    // Dynamically linked, the page that read-only relocations need of their own would make
    // the stub a fifth longer.
    if (!result.staticLink)
        result.arguments << QStringLiteral("-Wl,-z,norelro");
    return result;
}
