#include "pathrules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString realPath(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isWithinDirectory(const QString &filePath, const QString &dir)
{
    const QStringList fileParts = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath())
                                      .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList dirParts = QDir::cleanPath(QFileInfo(dir).absoluteFilePath())
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (dirParts.size() >= fileParts.size())
        return false;
    for (int i = 0; i < dirParts.size(); ++i) {
        if (dirParts.at(i) != fileParts.at(i))
            return false;
    }
    return true;
}
