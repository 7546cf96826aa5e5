#include "appmetainfo.h"

#include "desktopentry.h"

#include <QXmlStreamWriter>

QString AppMetainfo::summaryText(const QString &appId, const AppDesktopInfo &info)
{
    QString summary = DesktopEntry::singleLine(info.summary);
    while (summary.endsWith(QLatin1Char('.')))
        summary.chop(1);
    summary = summary.trimmed();
    if (summary.isEmpty())
        summary
            = QStringLiteral("The %1 application").arg(DesktopEntry::displayName(appId, info.name));
    return summary;
}

QByteArray AppMetainfo::text(const QString &appId, const AppDesktopInfo &info)
{
    const QString name = DesktopEntry::displayName(appId, info.name);
    const QString summary = summaryText(appId, info);
    const QString licence = DesktopEntry::singleLine(info.licence);

    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("component"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("desktop-application"));
    w.writeTextElement(QStringLiteral("id"), appId);
    // The metadata is generated from a few typed lines; nobody holds rights in it.
    w.writeTextElement(QStringLiteral("metadata_license"), QStringLiteral("CC0-1.0"));
    if (!licence.isEmpty())
        w.writeTextElement(QStringLiteral("project_license"), licence);
    w.writeTextElement(QStringLiteral("name"), name);
    w.writeTextElement(QStringLiteral("summary"), summary);
    w.writeStartElement(QStringLiteral("description"));
    w.writeTextElement(QStringLiteral("p"), summary + QLatin1Char('.'));
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("launchable"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("desktop-id"));
    w.writeCharacters(appId + QStringLiteral(".desktop"));
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}
