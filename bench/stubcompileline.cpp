// Prints the command line the build compiles the installer stub with, one argument a line and
// the compiler first, so that bench/installer.sh times and measures the stub the build makes.
//
//   stubcompileline COMPILER APP_ID SHA256 BUNDLE_SIZE [HEADER_SIZE]
// COMPILER empty: the one the build would pick on this machine. The line runs in a folder
// holding header.c and header.h and writes "header" there, not yet stripped.
#include "gcclauncher.h"
#include "installerstubcompile.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 4 && args.size() != 5) {
        err << "usage: stubcompileline COMPILER APP_ID SHA256 BUNDLE_SIZE [HEADER_SIZE]\n";
        return 2;
    }
    InstallerStubCompile::Values values;
    values.compiler = args.at(0);
    values.appId = args.at(1);
    values.sha256 = args.at(2);
    bool sizeOk = false;
    values.bundleSize = args.at(3).toLongLong(&sizeOk);
    bool headerOk = true;
    if (args.size() == 5)
        values.headerSize = args.at(4).toLongLong(&headerOk);
    if (!sizeOk || !headerOk) {
        err << "stubcompileline: sizes are whole numbers\n";
        return 2;
    }
    GCCLauncher gcc;
    InstallerStubCompile::configure(&gcc, values);
    if (gcc.programPath().isEmpty()) {
        err << "stubcompileline: no compiler at " << values.compiler << "\n";
        return 1;
    }
    QTextStream out(stdout);
    out << gcc.programPath() << '\n';
    for (const QString &argument : gcc.compileArguments(QStringLiteral("header")))
        out << argument << '\n';
    return 0;
}
