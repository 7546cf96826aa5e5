#ifndef SOURCESTEP_H
#define SOURCESTEP_H

#include "appsource.h"

#include <QString>
#include <QStringList>

// What the build does with one of its sources before the manifest is written, decided on the
// source, the build path and the file system alone: the builder carries it out (tar, the
// worker's checksum, an error) and asks again for the same source once it is done.
struct SourceStep {
    enum Action {
        Ready, // nothing left to do: the source goes into the manifest as it is
        RefuseNotAFile, // a local archive, file or patch that is a FIFO, a device, a folder...
        RefusePackedIntoItself, // the build path is the directory source itself
        Sum, // a local archive without a checksum gets its SHA-256 first
        Pack, // a directory source is packed by tar into an archive in the build path
    };

    Action action = Ready;
    // The local file or folder the action is about.
    QString path;
    // A refusal's sentence, for the log and the error box.
    QString reason;
    // For Pack: the build path's place inside the folder ("./build"), kept out of the archive.
    QStringList excluded;

    // The step for source; summed is true once this build has summed it, or tried to (a
    // download cannot be summed here and gets no checksum rather than an empty one).
    static SourceStep next(const AppSource &source, const QString &buildPath, bool summed);

    // The local path a source location names: a file URL's path, or the location itself.
    static QString localPath(const QString &location);

    // What an absolute path that must be a regular file is instead ("a FIFO (named pipe)"),
    // or an empty text when it is a regular file, not there at all (flatpak-builder reports a
    // missing one) or not an absolute path.
    static QString nonFileKind(const QString &path);
};

#endif // SOURCESTEP_H
