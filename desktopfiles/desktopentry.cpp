#include "desktopentry.h"

namespace {

// Characters that make an Exec argument need quotes.
bool isReservedInExec(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c) || c.category() == QChar::Other_Control;
}

} // namespace

QString DesktopEntry::singleLine(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t')
            && c != QLatin1Char('\r'))
            continue;
        plain.append(c);
    }
    return plain.simplified();
}

QString DesktopEntry::escapeValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            escaped += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            escaped += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QLatin1String("\\s"); // a reader would trim it
        else if (c.category() == QChar::Other_Control)
            continue;
        else
            escaped += c;
    }
    return escaped;
}

QString DesktopEntry::execValue(const QString &command)
{
    bool needsQuotes = command.isEmpty();
    for (const QChar c : command)
        needsQuotes = needsQuotes || isReservedInExec(c);
    QString argument;
    if (needsQuotes) {
        argument = QLatin1Char('"');
        for (const QChar c : command) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = command;
    }
    // "%" starts a field code; "%%" is a plain percent sign.
    argument.replace(QLatin1Char('%'), QLatin1String("%%"));
    return escapeValue(argument);
}

QStringList DesktopEntry::mainCategories()
{
    return { QStringLiteral("AudioVideo"), QStringLiteral("Audio"), QStringLiteral("Video"),
        QStringLiteral("Development"), QStringLiteral("Education"), QStringLiteral("Game"),
        QStringLiteral("Graphics"), QStringLiteral("Network"), QStringLiteral("Office"),
        QStringLiteral("Science"), QStringLiteral("Settings"), QStringLiteral("System"),
        QStringLiteral("Utility") };
}

QString DesktopEntry::categoriesValue(const QString &category)
{
    if (!mainCategories().contains(category))
        return QStringLiteral("Utility;");
    // Audio and Video are registered only together with AudioVideo.
    if (category == QLatin1String("Audio") || category == QLatin1String("Video"))
        return category + QStringLiteral(";AudioVideo;");
    return category + QLatin1Char(';');
}

QString DesktopEntry::displayName(const QString &appId, const QString &name)
{
    QString typed = singleLine(name);
    if (!typed.isEmpty())
        return typed;
    return appId.section(QLatin1Char('.'), -1);
}

QByteArray DesktopEntry::text(
    const QString &appId, const QString &command, const AppDesktopInfo &info)
{
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry
        += QStringLiteral("Name=") + escapeValue(displayName(appId, info.name)) + QLatin1Char('\n');
    const QString summary = singleLine(info.summary);
    if (!summary.isEmpty())
        entry += QStringLiteral("Comment=") + escapeValue(summary) + QLatin1Char('\n');
    entry += QStringLiteral("Exec=") + execValue(command) + QLatin1Char('\n');
    entry += QStringLiteral("Icon=") + escapeValue(appId) + QLatin1Char('\n');
    entry += QStringLiteral("Terminal=false\n");
    entry += QStringLiteral("Categories=") + categoriesValue(info.category) + QLatin1Char('\n');
    return entry.toUtf8();
}
