#include "testdeploydata.h"

#include "testfiles.h"
#include "testprocess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Writes the GVariant described by the JSON argument to standard output.
const char serialiser[] = R"(
import json, sys
from gi.repository import GLib
fields = json.loads(sys.argv[1])
meta = {k: GLib.Variant(t, int(v) if t in 'it' else v) for k, t, v in fields['meta']}
data = GLib.Variant('(ssasta{sv})', (fields['origin'], fields['commit'], fields['subpaths'],
                                     fields['size'], meta))
sys.stdout.buffer.write(data.get_data_as_bytes().get_data())
)";

// Not the first python3 on the PATH: a private installation lacks Debian's bindings.
const QString python = QStringLiteral("/usr/bin/python3");

} // namespace

bool TestDeployData::available()
{
    return QFileInfo(python).isExecutable()
        && runTestProcess(
               python, { QStringLiteral("-c"), QStringLiteral("from gi.repository import GLib") })
               .exitCode
        == 0;
}

QByteArray TestDeployData::make(const QStringList &subpaths, const QStringList &entries)
{
    QJsonArray meta;
    for (const QString &entry : entries) {
        const int equals = entry.indexOf(QLatin1Char('='));
        const int colon = entry.indexOf(QLatin1Char(':'), equals);
        meta.append(QJsonArray {
            entry.left(equals), entry.mid(equals + 1, colon - equals - 1), entry.mid(colon + 1) });
    }
    const QJsonObject fields { { "origin", "crateforge-test" },
        { "commit", QString(64, QLatin1Char('c')) },
        { "subpaths", QJsonArray::fromStringList(subpaths) }, { "size", 123456789 },
        { "meta", meta } };
    const TestProcessResult result = runTestProcess(python,
        { QStringLiteral("-c"), QString::fromUtf8(serialiser),
            QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact)) });
    return result.ran && result.exitCode == 0 ? result.out : QByteArray();
}

bool TestDeployData::write(
    const QString &branchDir, const QString &endOfLife, const QString &rebase)
{
    QStringList entries { QStringLiteral("deploy-version=i:4"),
        QStringLiteral("timestamp=t:1700000000") };
    if (!endOfLife.isEmpty())
        entries << QStringLiteral("eol=s:") + endOfLife;
    if (!rebase.isEmpty())
        entries << QStringLiteral("eolr=s:") + rebase;
    const QByteArray data = make(QStringList(), entries);
    return !data.isEmpty() && QDir().mkpath(branchDir + QStringLiteral("/active"))
        && writeFile(branchDir + QStringLiteral("/active/deploy"), data);
}
