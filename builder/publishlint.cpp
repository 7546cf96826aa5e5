#include "publishlint.h"

#include <QDir>
#include <QJsonArray>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

void checkSource(const QString &module, const QJsonObject &source, QStringList *errors)
{
    const QString prefix = QStringLiteral("module-%1-source-").arg(module);
    const QString type = text(source, "type");
    if (text(source, "dest-filename").contains(QLatin1Char('/')))
        errors->append(prefix + QStringLiteral("dest-filename-is-path"));
    if (type == QLatin1String("archive") || type == QLatin1String("file")) {
        if (source.contains(QLatin1String("sha1")))
            errors->append(prefix + QStringLiteral("sha1-deprecated"));
        if (source.contains(QLatin1String("md5")))
            errors->append(prefix + QStringLiteral("md5-deprecated"));
    }
    if (type == QLatin1String("git")) {
        static const QRegularExpression fullCommit(QStringLiteral("^[0-9a-f]{40}\\z"));
        const QString branch = text(source, "branch");
        const bool branchIsCommit = fullCommit.match(branch).hasMatch();
        if (!branch.isEmpty() && !branchIsCommit)
            errors->append(prefix + QStringLiteral("git-branch"));
        if (!branchIsCommit && text(source, "commit").isEmpty() && text(source, "tag").isEmpty())
            errors->append(prefix + QStringLiteral("git-no-commit-or-tag"));
        if (source.contains(QLatin1String("path")))
            errors->append(prefix + QStringLiteral("git-local-path"));
        const QString url = text(source, "url");
        if (url.isEmpty())
            errors->append(prefix + QStringLiteral("git-no-url"));
        else if (!url.startsWith(QLatin1String("https:"))
            && !url.startsWith(QLatin1String("http:")))
            errors->append(prefix + QStringLiteral("git-url-not-http"));
        return;
    }
    // Handed over as a folder, the manifest reaches only the files beside it.
    const QString path = text(source, "path");
    if (!path.isEmpty()
        && (QDir::isAbsolutePath(path) || QDir::cleanPath(path).startsWith(QLatin1String(".."))))
        errors->append(QStringLiteral("publish-module-%1-source-path-outside").arg(module));
}

void checkModule(const QJsonObject &module, QStringList *errors)
{
    const QString name = text(module, "name");
    const QJsonArray sources = module.value(QLatin1String("sources")).toArray();
    for (const QJsonValue &source : sources)
        checkSource(name, source.toObject(), errors);
    const QJsonArray nested = module.value(QLatin1String("modules")).toArray();
    for (const QJsonValue &inner : nested)
        checkModule(inner.toObject(), errors);
}

} // namespace

QStringList PublishLint::manifestErrors(const QJsonObject &manifest, const QString &fileName)
{
    QStringList errors;
    QString appId = text(manifest, "app-id");
    if (appId.isEmpty())
        appId = text(manifest, "id");
    if (appId.isEmpty()) {
        errors.append(QStringLiteral("appid-not-defined"));
    } else {
        const QStringList names = { appId + QStringLiteral(".json"), appId + QStringLiteral(".yml"),
            appId + QStringLiteral(".yaml") };
        if (!names.contains(fileName))
            errors.append(QStringLiteral("appid-filename-mismatch"));
    }
    const QString command = text(manifest, "command");
    if (command.isEmpty())
        errors.append(QStringLiteral("toplevel-no-command"));
    else if (command.startsWith(QLatin1Char('/')))
        errors.append(QStringLiteral("toplevel-command-is-path"));
    for (const char *key : { "branch", "default-branch" }) {
        const QString branch = text(manifest, key);
        if (manifest.contains(QLatin1String(key)) && branch != QLatin1String("stable")
            && branch != QLatin1String("beta")) {
            errors.append(QStringLiteral("toplevel-unnecessary-branch"));
            break;
        }
    }
    const QJsonArray cleanup = manifest.value(QLatin1String("cleanup")).toArray();
    if (cleanup.contains(QStringLiteral("/lib/debug")))
        errors.append(QStringLiteral("toplevel-cleanup-debug"));
    const QJsonArray modules = manifest.value(QLatin1String("modules")).toArray();
    if (modules.isEmpty())
        errors.append(QStringLiteral("toplevel-no-modules"));
    for (const QJsonValue &module : modules)
        checkModule(module.toObject(), &errors);
    return errors;
}

QStringList PublishLint::metainfoErrors(const QByteArray &xml, const QString &appId)
{
    // Each element's text by its path below the root, and each attribute as path@name.
    QMap<QString, QString> paths;
    QStringList stack;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            stack.append(reader.name().toString());
            const QString path = stack.mid(1).join(QLatin1Char('/'));
            paths.insert(path, QString());
            for (const QXmlStreamAttribute &a : reader.attributes())
                paths.insert(path + QLatin1Char('@') + a.name(), a.value().toString());
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            paths[stack.mid(1).join(QLatin1Char('/'))] += reader.text().toString().trimmed();
        } else if (token == QXmlStreamReader::EndElement) {
            stack.removeLast();
        }
    }
    if (reader.hasError())
        return { QStringLiteral("publish-metainfo-not-xml") };

    QStringList errors;
    const auto require = [&](const char *path, const QString &value, const char *rule) {
        const QString actual = paths.value(QLatin1String(path));
        if (actual.isEmpty() || (!value.isEmpty() && actual != value))
            errors.append(QLatin1String(rule));
    };
    require("id", appId, "publish-metainfo-id-mismatch");
    require("metadata_license", QString(), "appstream-missing-metadata-license");
    require("project_license", QString(), "appstream-missing-project-license");
    require("developer/name", QString(), "appstream-missing-developer-name");
    require("url@type", QStringLiteral("homepage"), "appstream-missing-homepage");
    require("url", QString(), "appstream-missing-homepage");
    require("launchable", appId + QStringLiteral(".desktop"), "appstream-missing-launchable");
    require("launchable@type", QStringLiteral("desktop-id"), "appstream-missing-launchable");
    require("content_rating@type", QStringLiteral("oars-1.1"), "appstream-missing-content-rating");
    require("releases/release@version", QString(), "appstream-missing-releases");
    require("releases/release@date", QString(), "appstream-missing-releases");
    errors.removeDuplicates();
    return errors;
}
