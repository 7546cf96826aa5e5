#ifndef FLATPAKDEPLOYDATA_H
#define FLATPAKDEPLOYDATA_H

#include <QByteArray>
#include <QString>

// What flatpak records of a deployed ref in its "deploy" file (the branch folder's
// active/deploy): a serialised GVariant of type "(ssasta{sv})", the origin remote, the commit,
// the subpaths, the installed size and a dictionary of further facts. Read here without GLib;
// a file that is damaged or of another shape gives empty answers, never a read outside it.
namespace FlatpakDeployData {
// The string the dictionary holds under key ("eol": the end-of-life note, "eolr": the ref
// that replaces this one), or an empty string when it holds none or holds another type.
QString stringValue(const QByteArray &data, const QByteArray &key);
} // namespace FlatpakDeployData

#endif // FLATPAKDEPLOYDATA_H
