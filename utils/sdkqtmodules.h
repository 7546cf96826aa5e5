#ifndef SDKQTMODULES_H
#define SDKQTMODULES_H

#include <QString>
#include <QStringList>

// The Qt modules a project names in QT that an installed SDK does not provide, told by the
// module files of the SDK's qmake (mkspecs/modules/qt_lib_<name>.pri), so that a build that
// would fail in the compiler after minutes is warned about before it starts.
class SdkQtModules {
public:
    // The SDK's files folder (<installation>/runtime/<name>/<arch>/<branch>/active/files) in
    // the system tree, else in the user tree; empty when it is in neither.
    static QString filesFolder(const QString &systemTree, const QString &userTree,
        const QString &sdk, const QString &arch, const QString &branch);
    // Its mkspecs/modules folder, wherever its Qt keeps it; empty when none is found.
    static QString modulesFolder(const QString &sdkFiles);
    // The modules (each once, in the order given) without a module file there. Empty when
    // the SDK's module files cannot be found: nothing can be told then.
    static QStringList missing(const QStringList &modules, const QString &sdkFiles);
};

#endif // SDKQTMODULES_H
