#include "appmetainfo.h"

#include "desktopentry.h"

#include <QDate>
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

QString AppMetainfo::developerId(const QString &appId, const AppDesktopInfo &info)
{
    QString typed = DesktopEntry::singleLine(info.developerId);
    if (!typed.isEmpty())
        return typed;
    const int lastDot = appId.lastIndexOf(QLatin1Char('.'));
    return lastDot > 0 ? appId.left(lastDot) : appId;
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
    const QString developer = DesktopEntry::singleLine(info.developerName);
    if (!developer.isEmpty()) {
        w.writeStartElement(QStringLiteral("developer"));
        w.writeAttribute(QStringLiteral("id"), developerId(appId, info));
        w.writeTextElement(QStringLiteral("name"), developer);
        w.writeEndElement();
    }
    const QString homepage = DesktopEntry::singleLine(info.homepage);
    if (!homepage.isEmpty()) {
        w.writeStartElement(QStringLiteral("url"));
        w.writeAttribute(QStringLiteral("type"), QStringLiteral("homepage"));
        w.writeCharacters(homepage);
        w.writeEndElement();
    }
    w.writeStartElement(QStringLiteral("launchable"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("desktop-id"));
    w.writeCharacters(appId + QStringLiteral(".desktop"));
    w.writeEndElement();
    // Stores refuse metainfo without a rating; generated, it declares no such content, which
    // the README asks a publisher to check.
    w.writeEmptyElement(QStringLiteral("content_rating"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("oars-1.1"));
    const QString version = DesktopEntry::singleLine(info.version);
    if (!version.isEmpty()) {
        w.writeStartElement(QStringLiteral("releases"));
        w.writeEmptyElement(QStringLiteral("release"));
        w.writeAttribute(QStringLiteral("version"), version);
        w.writeAttribute(QStringLiteral("date"),
            info.releaseDate.isEmpty() ? QDate::currentDate().toString(Qt::ISODate)
                                       : info.releaseDate);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return xml;
}
