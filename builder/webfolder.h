#ifndef WEBFOLDER_H
#define WEBFOLDER_H

#include <QString>

// "Publish updates from a web folder": the build's repository, made servable by any static
// web host (its summary and static deltas), with an ID.flatpakref that installs the
// application from it and an ID.flatpakrepo that adds it as a remote. Bundles and
// self-installing executables name the folder's public address as their origin, so that
// `flatpak update` fetches the next version from there.
//
// The folder is the repository itself (repoDir): the bundle's commit is the one published,
// and each build adds its commit on top of the last, so the history stays whole as long as
// the build path is kept.
class WebFolder {
public:
    // What the two files say.
    struct Values {
        QString url; // the folder's public address, as urlFromInput() gives it
        QString appId;
        QString branch;
        QString title; // shown when installing; the application's name
        QString runtimeRepo; // the runtime's .flatpakrepo URL; empty: none named
        QString gpgKey; // the public key, base64, one line; empty: the files name none
    };

    // The address as the build uses it: an http or https URL with a host, no user name or
    // password (it is written into every file handed out), no query or fragment (flatpak adds
    // paths to it), no space or control character; the scheme in lower case, without trailing
    // "/". Empty text: no web folder (ok). *ok false: refused, and an empty text returned.
    static QString urlFromInput(const QString &text, bool *ok);

    static QString refFileName(const QString &appId);
    static QString repoFileName(const QString &appId);
    // The key files' text ([Flatpak Ref] and [Flatpak Repo]); each value on one line, with
    // the characters a key file reads specially escaped.
    static QString flatpakRef(const Values &values);
    static QString flatpakRepo(const Values &values);
    // value as a key file reads it back: "\" , line breaks, tabs and a leading space escaped.
    static QString keyFileValue(const QString &value);

    // Writes both files into dir, replacing (never following) what stands at their names;
    // false with *reason when one cannot be written, or when the values cannot name a file.
    static bool write(const QString &dir, const Values &values, QString *reason);
};

#endif // WEBFOLDER_H
