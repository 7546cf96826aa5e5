#include "faketool.h"

#include <QFile>
#include <QFileInfo>

QString FakeTool::install(
    const QString &dir, const QString &name, const QMap<QString, QString> &settings)
{
    QString path = dir + QLatin1Char('/') + name;
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(CF_FAKETOOL), path))
        return QString();
    QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
            | QFile::ReadOther | QFile::ExeOther);
    configure(path, settings);
    return path;
}

void FakeTool::configure(const QString &toolPath, const QMap<QString, QString> &settings)
{
    QFile conf(toolPath + QStringLiteral(".fake"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        conf.write((it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n')).toUtf8());
}

static QString unescapeRecord(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size()) {
            ++i;
            out += text.at(i) == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : text.at(i);
        } else {
            out += text.at(i);
        }
    }
    return out;
}

QList<FakeTool::Run> FakeTool::runs(const QString &recordFile)
{
    QList<Run> result;
    QFile file(recordFile);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QList<QByteArray> lines = file.readAll().split('\n');
    Run current;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (line == QLatin1String("run"))
            current = Run();
        else if (line.startsWith(QLatin1String("cwd=")))
            current.cwd = unescapeRecord(line.mid(4));
        else if (line.startsWith(QLatin1String("arg=")))
            current.args << unescapeRecord(line.mid(4));
        else if (line == QLatin1String("end"))
            result << current;
    }
    return result;
}

QByteArray FakeTool::escapedSetting(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / 64);
    for (const char c : bytes) {
        if (c == '\0')
            out += "\\0";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}
