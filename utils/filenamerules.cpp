#include "filenamerules.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FileNameRules", text);
}

} // namespace

QString FileNameRules::plainNameProblem(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return tr("A file name cannot contain \"/\": it would name a file in another folder.");
    if (name.startsWith(QLatin1Char('.')))
        return tr("A file name cannot start with \".\".");
    return QString();
}

QString FileNameRules::scriptNameProblem(const QString &name)
{
    if (name.contains(QLatin1Char('/')))
        return tr("A script's name cannot contain \"/\": it would name a file in another "
                  "folder.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return tr("A script's name cannot be \".\" or \"..\".");
    return QString();
}

QString FileNameRules::destProblem(const QString &dest)
{
    if (dest.startsWith(QLatin1Char('/')))
        return tr("A source's destination folder must be relative to the module's build "
                  "folder, not start with \"/\".");
    if (dest.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return tr("A source's destination folder cannot contain \"..\": it would lead out of "
                  "the module's build folder.");
    return QString();
}
