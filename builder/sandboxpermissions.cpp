#include "sandboxpermissions.h"

using B = BuilderInstance;

const QList<SandboxPermissions::Folder> &SandboxPermissions::folders()
{
    static const QList<Folder> list {
        { B::FilesystemDocuments, B::FilesystemDocumentsWritable, "xdg-documents" },
        { B::FilesystemPictures, B::FilesystemPicturesWritable, "xdg-pictures" },
        { B::FilesystemMusic, B::FilesystemMusicWritable, "xdg-music" },
        { B::FilesystemVideos, B::FilesystemVideosWritable, "xdg-videos" },
        { B::FilesystemDownload, B::FilesystemDownloadWritable, "xdg-download" },
        { B::FilesystemHome, B::FilesystemHomeWritable, "home" },
        { B::FilesystemHost, B::FilesystemHostWritable, "host" },
    };
    return list;
}

SandboxPermissions::Permissions SandboxPermissions::defaults()
{
    return B::ShareIpc | B::SocketWayland | B::SocketFallbackX11 | B::DeviceDri
        | B::SocketPulseAudio | B::ShareNetwork;
}

QStringList SandboxPermissions::finishArgs(
    Permissions permissions, const QString &ownName, const QString &appId)
{
    static const std::pair<B::AppPermission, const char *> plain[] = {
        { B::ShareIpc, "--share=ipc" },
        { B::SocketWayland, "--socket=wayland" },
        { B::SocketFallbackX11, "--socket=fallback-x11" },
        { B::SocketX11, "--socket=x11" },
        { B::DeviceDri, "--device=dri" },
        { B::SocketPulseAudio, "--socket=pulseaudio" },
        { B::ShareNetwork, "--share=network" },
        { B::SocketSystemBus, "--socket=system-bus" },
        { B::TalkNotifications, "--talk-name=org.freedesktop.Notifications" },
        { B::TalkStatusNotifier, "--talk-name=org.kde.StatusNotifierWatcher" },
    };
    QStringList args;
    for (const auto &entry : plain) {
        if (permissions.testFlag(entry.first))
            args << QLatin1String(entry.second);
    }
    for (const Folder &folder : folders()) {
        if (!permissions.testFlag(folder.read))
            continue;
        args << QStringLiteral("--filesystem=") + QLatin1String(folder.name)
                + (permissions.testFlag(folder.write) ? QString() : QStringLiteral(":ro"));
    }
    if (!ownName.isEmpty() && ownName != appId)
        args << QStringLiteral("--own-name=") + ownName;
    return args;
}

SandboxPermissions::Permissions SandboxPermissions::fromVersion1(Permissions old)
{
    Permissions now = old & ~(B::SocketX11 | B::FilesystemWritable);
    if (old.testFlag(B::SocketX11))
        now |= B::SocketWayland | B::SocketFallbackX11;
    // Version 1 wrote the whole computer in place of home when both were set.
    if (old.testFlag(B::FilesystemHost))
        now &= ~B::FilesystemHome;
    if (old.testFlag(B::FilesystemWritable)) {
        if (old.testFlag(B::FilesystemHost))
            now |= B::FilesystemHostWritable;
        else if (old.testFlag(B::FilesystemHome))
            now |= B::FilesystemHomeWritable;
    }
    return now;
}
