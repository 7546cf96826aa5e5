#include "cmakeevaluation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char replyFolder[] = ".cmake/api/v1/reply";
// A code model of a few hundred targets is well under this.
constexpr qint64 maxReplyFileSize = 8 * 1024 * 1024;

// A file the reply names: a plain name in the reply folder, a regular file, not too large.
QJsonObject replyObject(const QDir &reply, const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return {};
    const QFileInfo info(reply.filePath(name));
    if (info.isSymLink() || !info.isFile() || info.size() > maxReplyFileSize)
        return {};
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.read(maxReplyFileSize)).object();
}

bool kindOf(const QString &type, CmakeTarget::Kind *kind)
{
    if (type == QLatin1String("EXECUTABLE"))
        *kind = CmakeTarget::Program;
    else if (type == QLatin1String("SHARED_LIBRARY"))
        *kind = CmakeTarget::SharedLibrary;
    else if (type == QLatin1String("MODULE_LIBRARY"))
        *kind = CmakeTarget::ModuleLibrary;
    else if (type == QLatin1String("STATIC_LIBRARY") || type == QLatin1String("OBJECT_LIBRARY")
        || type == QLatin1String("INTERFACE_LIBRARY"))
        *kind = CmakeTarget::StaticLibrary;
    else
        return false; // UTILITY: custom targets build nothing to package
    return true;
}

// The CMakeLists.txt of a target's folder, given relative to the source folder; a path that
// climbs out of it falls back to the top file.
QString listFileOf(const QString &sourceDir, const QString &relativeFolder)
{
    QString top = QDir(sourceDir).filePath(QStringLiteral("CMakeLists.txt"));
    if (relativeFolder.isEmpty() || QDir::isAbsolutePath(relativeFolder))
        return top;
    const QString folder = QDir::cleanPath(relativeFolder);
    if (folder == QLatin1String(".") || folder == QLatin1String("..")
        || folder.startsWith(QLatin1String("../")))
        return top;
    return QDir(sourceDir).filePath(folder + QStringLiteral("/CMakeLists.txt"));
}

} // namespace

QString CmakeEvaluation::queryFile(const QString &buildDir)
{
    return QDir(buildDir).filePath(QStringLiteral(".cmake/api/v1/query/codemodel-v2"));
}

QStringList CmakeEvaluation::configureArguments(const QString &sourceDir, const QString &buildDir)
{
    return { QStringLiteral("-S"), sourceDir, QStringLiteral("-B"), buildDir, QStringLiteral("-G"),
        QStringLiteral("Ninja"), QStringLiteral("-DCMAKE_BUILD_TYPE=Release"),
        QStringLiteral("-DCMAKE_INSTALL_PREFIX=/app"),
        QStringLiteral("-DCMAKE_INSTALL_LIBDIR=lib") };
}

CmakeProject CmakeEvaluation::readReply(const QString &buildDir, const QString &sourceDir)
{
    CmakeProject project;
    const QDir reply(QDir(buildDir).filePath(QLatin1String(replyFolder)));
    // cmake writes one index; the newest name sorts last should an older one remain.
    const QStringList indexes = reply.entryList(
        { QStringLiteral("index-*.json") }, QDir::Files | QDir::NoSymLinks, QDir::Name);
    if (indexes.isEmpty())
        return project;
    const QJsonObject index = replyObject(reply, indexes.last());
    const QString modelFile = index.value(QStringLiteral("reply"))
                                  .toObject()
                                  .value(QStringLiteral("codemodel-v2"))
                                  .toObject()
                                  .value(QStringLiteral("jsonFile"))
                                  .toString();
    const QJsonObject model = replyObject(reply, modelFile);
    const QJsonArray configurations = model.value(QStringLiteral("configurations")).toArray();
    if (configurations.isEmpty())
        return project;
    const QJsonObject configuration = configurations.first().toObject();
    const QJsonArray projects = configuration.value(QStringLiteral("projects")).toArray();
    if (!projects.isEmpty())
        project.name = projects.first().toObject().value(QStringLiteral("name")).toString();
    const QJsonArray targets = configuration.value(QStringLiteral("targets")).toArray();
    for (const QJsonValue entry : targets) {
        const QJsonObject target
            = replyObject(reply, entry.toObject().value(QStringLiteral("jsonFile")).toString());
        CmakeTarget record;
        record.name = target.value(QStringLiteral("name")).toString();
        if (record.name.isEmpty()
            || !kindOf(target.value(QStringLiteral("type")).toString(), &record.kind))
            continue;
        record.installed = target.contains(QStringLiteral("install"));
        record.fileName = target.value(QStringLiteral("nameOnDisk")).toString();
        record.listFile = listFileOf(sourceDir,
            target.value(QStringLiteral("paths"))
                .toObject()
                .value(QStringLiteral("source"))
                .toString());
        project.targets << record;
    }
    project.readable = true;
    return project;
}
