#ifndef BUILDSETTINGS_H
#define BUILDSETTINGS_H

#include "appdesktopinfo.h"
#include "builderinstance.h"

#include <QList>
#include <QString>
#include <QStringList>

// Everything one build is made from, as the wizard collects it: plain values, so that a
// build can be set up, compared, saved and loaded without any widget. configureBuilder()
// turns it into a configured BuilderInstance. The programs the build runs are not part of
// it: they belong to the machine, not to the package.
struct BuildSettings {
    // One source of the application's module, as the source table shows it.
    struct Source {
        BuilderInstance::SourceType type = BuilderInstance::UnknownSource;
        QString location; // URL or path; for a script or shell source, its file name
        QString version; // branch, tag or revision of a repository
        QString commands; // one a line, for a script or shell source
        QString sha256; // an archive's or file's checksum, hexadecimal; empty: none given
        QString dest; // folder inside the build directory it goes to; empty: the top

        bool operator==(const Source &other) const
        {
            return type == other.type && location == other.location && version == other.version
                && commands == other.commands && sha256 == other.sha256 && dest == other.dest;
        }
    };

    // A module built and installed before the application's (a library the runtime lacks),
    // from an archive or a git repository.
    struct Dependency {
        QString name; // the module's name; a plain name, unique in the build
        // ArchiveSource (a URL or local file) or GitSource (a repository's URL or path).
        BuilderInstance::SourceType sourceType = BuilderInstance::ArchiveSource;
        QString location;
        QString sha256; // an archive's checksum, hexadecimal; empty: computed for a local file
        QString version; // a git repository's commit (40 hexadecimal digits) or tag
        // flatpak-builder's build system: cmake-ninja, meson, autotools, qmake or simple.
        QString buildSystem = QStringLiteral("cmake-ninja");
        // Options to the configure step, as typed (split into words as a shell splits them).
        QString configureOptions;
        QString buildCommands; // simple: the commands, one a line

        bool operator==(const Dependency &other) const
        {
            return name == other.name && sourceType == other.sourceType
                && location == other.location && sha256 == other.sha256 && version == other.version
                && buildSystem == other.buildSystem && configureOptions == other.configureOptions
                && buildCommands == other.buildCommands;
        }
    };

    // How the project is built: by qmake from a .pro file, or by CMake from a CMakeLists.txt
    // (flatpak-builder's cmake-ninja).
    enum class BuildSystem { Qmake, Cmake };

    // Paths
    // The project file: a qmake project (.pro) or a CMakeLists.txt; empty: the module is
    // built by flatpak-builder's defaults, with no configure script or options added.
    QString projectFile;
    QString sourceDir; // the project's source folder; projectFile lies within it
    QString buildPath; // holds the manifest, the build and repository folders and the log
    QString packageFile; // the bundle, or the self-installing executable

    // Identity
    QString appId;
    QString branch = QStringLiteral("master");
    QString command; // what the application is started with
    QString ownName; // a D-Bus name the application may own; empty: none

    // Runtime
    QString runtime;
    QString runtimeVersion;
    QString sdk;
    // URL of the .flatpakrepo file of the remote providing the runtime, named in the bundle so
    // that installing it fetches the runtime; empty: none.
    QString runtimeRepo;

    // Updates: the public address (http or https) of the web folder the build's repository is
    // uploaded to, which bundles and executables name as their origin; empty: none.
    QString updateUrl;

    BuilderInstance::AppPermissions permissions;

    // The application's module: its name and its sources, in build order.
    QString moduleName;
    QList<Source> sources;
    // Modules built before the application's, in build order.
    QList<Dependency> dependencies;

    // Options
    bool buildExecutable = false; // a self-installing executable instead of a bare bundle
    // Where the self-installing executable installs when its user names no scope.
    BuilderInstance::InstallScope installScope = BuilderInstance::SystemInstall;
    // The signing key: the fingerprint (or long key ID) of one of the user's secret keys;
    // empty: the package is not signed. Never a passphrase: gpg's agent asks for that.
    QString gpgKey;

    // Desktop files: with desktopFiles on, the build makes the desktop entry, icon and
    // metainfo from desktop (or renames the project's own).
    bool desktopFiles = false;
    AppDesktopInfo desktop;
    // Added to the SDK's flags (build options cflags and cxxflags, and ldflags).
    QString compilerFlags;
    QString linkerFlags;

    BuildSystem buildSystem = BuildSystem::Qmake;
    // CMake: options added to cmake's command line, as typed (split into words as a shell
    // splits them).
    QString configureOptions;
    // CMake: targets the project does not install, installed by a file of the build's own
    // (CMAKE_PROJECT_INCLUDE); each a plain target name.
    QStringList installTargets;
};

#endif // BUILDSETTINGS_H
