#include "appidrules.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

const int maxLength = 255;
const QString proposalPrefix = QStringLiteral("com.example.");

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QString tr(const char *text)
{
    return QCoreApplication::translate("AppIdRules", text);
}

} // namespace

QString AppIdRules::propose(const QString &projectName)
{
    QString element;
    for (const QChar c : projectName) {
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == QLatin1Char('_') || c == QLatin1Char('-'))
            element += c;
        else
            element += QLatin1Char('_');
    }
    if (element.isEmpty())
        element = QStringLiteral("app");
    if (!isAsciiLetter(element.at(0)) && element.at(0) != QLatin1Char('_'))
        element.prepend(QLatin1Char('_'));
    return (proposalPrefix + element).left(maxLength);
}

QString AppIdRules::problem(const QString &id)
{
    if (id.isEmpty())
        return tr("The application ID is empty.");
    if (id.size() > maxLength)
        return tr("The application ID is longer than 255 characters.");
    const QStringList elements = id.split(QLatin1Char('.'));
    if (elements.size() < 3)
        return tr("The application ID needs at least three parts separated by dots, "
                  "such as org.example.App.");
    for (int i = 0; i < elements.size(); ++i) {
        const QString &element = elements.at(i);
        if (element.isEmpty())
            return tr("A part of the application ID is empty (two dots in a row, or a dot "
                      "at the start or end).");
        if (!isAsciiLetter(element.at(0)) && element.at(0) != QLatin1Char('_'))
            return tr("Each part of the application ID must start with a letter or \"_\": "
                      "\"%1\" does not.")
                .arg(element);
        for (const QChar c : element) {
            if (c == QLatin1Char('-')) {
                if (i != elements.size() - 1)
                    return tr("Only the last part of the application ID may contain \"-\".");
                continue;
            }
            if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != QLatin1Char('_'))
                return tr("The application ID may contain only letters A to Z, digits, \"_\" "
                          "and dots; \"%1\" is not allowed.")
                    .arg(c);
        }
    }
    return QString();
}
