#include "webfolder.h"

#include "appidrules.h"
#include "safefile.h"

#include <QObject>
#include <QUrl>

namespace {

bool hasSpaceOrControl(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

QString line(const char *key, const QString &value)
{
    return QLatin1String(key) + QLatin1Char('=') + WebFolder::keyFileValue(value)
        + QLatin1Char('\n');
}

bool writeFile(const QString &path, const QString &text, QString *reason)
{
    QFile file;
    const QByteArray bytes = text.toUtf8();
    if (openForWriting(file, path, false) && file.write(bytes) == bytes.size() && file.flush())
        return true;
    *reason = QObject::tr("%1 could not be written").arg(path);
    return false;
}

} // namespace

QString WebFolder::urlFromInput(const QString &text, bool *ok)
{
    const QString trimmed = text.trimmed();
    *ok = true;
    if (trimmed.isEmpty())
        return QString();
    *ok = false;
    if (hasSpaceOrControl(trimmed))
        return QString();
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment()
        || trimmed.contains(QLatin1Char('?')) || trimmed.contains(QLatin1Char('#')))
        return QString();
    QString result = scheme + trimmed.mid(scheme.size());
    while (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    *ok = true;
    return result;
}

QString WebFolder::refFileName(const QString &appId)
{
    return appId + QStringLiteral(".flatpakref");
}

QString WebFolder::repoFileName(const QString &appId)
{
    return appId + QStringLiteral(".flatpakrepo");
}

QString WebFolder::keyFileValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QStringLiteral("\\s"); // a key file drops leading spaces
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            continue; // no other control character has a meaning in a title or URL
        else
            escaped += c;
    }
    return escaped;
}

QString WebFolder::flatpakRef(const Values &values)
{
    QString text = QStringLiteral("[Flatpak Ref]\n");
    text += line("Title", values.title.isEmpty() ? values.appId : values.title);
    text += line("Name", values.appId);
    text += line("Branch", values.branch);
    text += line("Url", values.url);
    text += line("IsRuntime", QStringLiteral("false"));
    if (!values.runtimeRepo.isEmpty())
        text += line("RuntimeRepo", values.runtimeRepo);
    if (!values.gpgKey.isEmpty())
        text += line("GPGKey", values.gpgKey);
    return text;
}

QString WebFolder::flatpakRepo(const Values &values)
{
    QString text = QStringLiteral("[Flatpak Repo]\n");
    text += line("Title", values.title.isEmpty() ? values.appId : values.title);
    text += line("Url", values.url);
    if (!values.gpgKey.isEmpty())
        text += line("GPGKey", values.gpgKey);
    return text;
}

bool WebFolder::write(const QString &dir, const Values &values, QString *reason)
{
    bool urlOk = false;
    // The ID names the files: no "/" or ".." may lead them out of the folder.
    if (!AppIdRules::problem(values.appId).isEmpty() || values.url.isEmpty()
        || urlFromInput(values.url, &urlOk) != values.url || !urlOk) {
        *reason = QObject::tr("the application ID or the web folder's address cannot be used");
        return false;
    }
    return writeFile(dir + QLatin1Char('/') + refFileName(values.appId), flatpakRef(values), reason)
        && writeFile(
            dir + QLatin1Char('/') + repoFileName(values.appId), flatpakRepo(values), reason);
}
