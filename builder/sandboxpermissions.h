#ifndef SANDBOXPERMISSIONS_H
#define SANDBOXPERMISSIONS_H

#include "builderinstance.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the packaged application may reach, as flatpak's finish-args: the sandbox a new
// project gets, the arguments a set of choices gives, and the choices of settings files
// written before the sandbox was narrowed.
class SandboxPermissions {
public:
    using Permissions = BuilderInstance::AppPermissions;

    // A folder of the file-access list: the flag that grants it, the flag that makes it
    // read/write, and its name for flatpak's --filesystem.
    struct Folder {
        BuilderInstance::AppPermission read;
        BuilderInstance::AppPermission write;
        const char *name;
    };
    // In the order the Permissions tab lists them: the user's own folders first, home and
    // the whole computer last.
    static const QList<Folder> &folders();

    // Windows on Wayland, or on X11 where there is no Wayland (with the shared memory X11
    // needs), the GPU, sound and the network; files only through the desktop's portals.
    static Permissions defaults();

    // The manifest's finish-args. An ownName equal to the application ID is left out:
    // flatpak lets every application own its ID on the session bus.
    static QStringList finishArgs(
        Permissions permissions, const QString &ownName, const QString &appId);

    // The flags of a settings file of version 1 as today's choices: X11 becomes Wayland with
    // X11 fallback (the runtimes' Qt speaks Wayland), and the one FilesystemWritable flag
    // makes home or the whole computer (whichever was chosen; the latter wins, as it did)
    // read/write. Everything else keeps its reach.
    static Permissions fromVersion1(Permissions old);
};

#endif // SANDBOXPERMISSIONS_H
