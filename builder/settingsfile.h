#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include "buildsettings.h"

#include <QJsonObject>
#include <QString>

// A build's settings kept with the project as a small JSON file (crateforge.json in the build
// path; the format is described in docs/settings-file.md). Paths inside the project's tree
// are stored relative to the file's folder, so that the tree can move; keys this version
// does not know are kept when the file is written again.
class SettingsFile {
public:
    enum Status {
        Ok = 0,
        Unreadable, // missing, or cannot be opened
        Damaged, // not JSON, or a known key with a value of the wrong kind
        Foreign, // JSON of another kind
        Newer, // written by a newer version of the format
        // A value that would make the build reach outside its own folders: a desktop file or
        // icon name that is no plain file name, a source's dest with "..", a script name
        // with "/" (the reason says which).
        Refused,
        NotWritten,
    };

    // The file's name in a build path or a source folder.
    static QString fileName();
    // The version of the format this program reads and writes.
    static int formatVersion();

    // Reads path into settings, with every relative path made absolute against the file's
    // folder. settings is left untouched unless the result is Ok. For Refused, reason (when
    // given) receives the key, its value and why it was refused.
    static Status read(const QString &path, BuildSettings &settings, QString *reason = nullptr);
    // Writes settings to path, keeping the keys of a file already there that this version
    // does not know. The file is replaced in one step; a link at its name is replaced, not
    // followed; a damaged or foreign file there is kept as path.bak. A file of a newer
    // version is left as it is (Newer).
    static Status write(const QString &path, const BuildSettings &settings);

    // The settings as the file's JSON, with paths relative to fileDir where that keeps them
    // portable; and back.
    static QJsonObject toJson(const BuildSettings &settings, const QString &fileDir);
    static Status fromJson(const QJsonObject &json, const QString &fileDir, BuildSettings &settings,
        QString *reason = nullptr);

    // A one-sentence reason for a failed read or write of path, for a message or a line on
    // standard error; reason is what read() gave for Refused.
    static QString errorText(Status status, const QString &path, const QString &reason = QString());
};

#endif // SETTINGSFILE_H
