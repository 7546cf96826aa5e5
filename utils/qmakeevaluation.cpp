#include "qmakeevaluation.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

const QByteArray messagePrefix = QByteArrayLiteral("Project MESSAGE: cf-eval ");
const QString projectKey = QStringLiteral("project=");
const QString installKey = QStringLiteral("install=");
const QString appPrefix = QStringLiteral("/app");

// qmake's lists as message() prints them: words joined by one space.
QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The build gives qmake PREFIX=/app; the records say "$$PREFIX" for it, as the plain
// reading keeps it, so that a path under the install prefix is recognised the same way.
QString prefixWritten(const QString &path)
{
    if (path == appPrefix || path.startsWith(appPrefix + QLatin1Char('/')))
        return QStringLiteral("$$PREFIX") + path.mid(appPrefix.size());
    return path;
}

} // namespace

QStringList QmakeEvaluation::afterStatements()
{
    // One message per project and per install entry, its fields apart by tabs: qmake
    // prints each message whole on one line, and no qmake value holds a tab unquoted.
    return {
        QStringLiteral("message(cf-eval project=$$_PRO_FILE_$$escape_expand(\\t)$$TEMPLATE"
                       "$$escape_expand(\\t)$$TARGET$$escape_expand(\\t)$$DESTDIR"
                       "$$escape_expand(\\t)$$target.path$$escape_expand(\\t)$$CONFIG"
                       "$$escape_expand(\\t)$$QT$$escape_expand(\\t)$$LIBS"
                       "$$escape_expand(\\t)$$PKGCONFIG)"),
        QStringLiteral("for(cf_i, INSTALLS): !equals(cf_i, target): message(cf-eval "
                       "install=$$_PRO_FILE_PWD_$$escape_expand(\\t)$$eval($${cf_i}.path)"
                       "$$escape_expand(\\t)$$eval($${cf_i}.files))"),
    };
}

bool QmakeEvaluation::parse(
    const QByteArray &output, QList<QmakeProjectFile> *projects, QList<QmakeInstallEntry> *installs)
{
    projects->clear();
    installs->clear();
    bool sawProject = false;
    // A debug_and_release project is read once per configuration: only its first reading
    // counts, install entries included.
    QSet<QString> seen;
    bool repeated = false;
    for (const QByteArray &rawLine : output.split('\n')) {
        const int at = rawLine.indexOf(messagePrefix);
        if (at < 0)
            continue;
        const QString line = QString::fromUtf8(rawLine.mid(at + messagePrefix.size()));
        if (line.startsWith(projectKey)) {
            const QStringList fields = line.mid(projectKey.size()).split(QLatin1Char('\t'));
            // Seven fields from before LIBS and PKGCONFIG were asked for.
            if ((fields.size() != 7 && fields.size() != 9) || fields.at(0).isEmpty())
                continue;
            sawProject = true;
            const QString path = QDir::cleanPath(fields.at(0));
            repeated = seen.contains(path);
            if (repeated)
                continue;
            seen.insert(path);
            QmakeProjectFile project;
            project.path = path;
            project.templateName
                = fields.at(1).isEmpty() ? QStringLiteral("app") : fields.at(1).trimmed();
            if (project.templateName == QLatin1String("subdirs"))
                continue;
            const QStringList config = words(fields.at(5));
            project.target = fields.at(2).trimmed();
            if (project.target.isEmpty())
                project.target = QFileInfo(path).completeBaseName();
            project.destDir = fields.at(3).trimmed();
            project.installPath = prefixWritten(fields.at(4).trimmed());
            const bool library = project.templateName == QLatin1String("lib");
            project.staticLibrary = library
                && (config.contains(QLatin1String("staticlib"))
                    || config.contains(QLatin1String("static")));
            project.plugin = library && config.contains(QLatin1String("plugin"));
            project.qtModules = words(fields.at(6));
            project.libs = words(fields.value(7));
            project.pkgConfig = words(fields.value(8));
            projects->append(project);
        } else if (line.startsWith(installKey)) {
            const QStringList fields = line.mid(installKey.size()).split(QLatin1Char('\t'));
            if (fields.size() != 3 || repeated)
                continue;
            QmakeInstallEntry entry;
            entry.projectDir = QDir::cleanPath(fields.at(0));
            entry.path = prefixWritten(fields.at(1).trimmed());
            entry.files = words(fields.at(2));
            installs->append(entry);
        }
    }
    return sawProject;
}
