#include "qmakeinstallrules.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString programDir = QStringLiteral("/app/bin");
const QString prefixWord = QStringLiteral("$$PREFIX");

// The path with the install prefix as qmake gets it from the command line.
QString withPrefix(const QString &path)
{
    QString out = path;
    out.replace(prefixWord, QStringLiteral("/app"));
    return out;
}

// DESTDIR is relative to the build folder of its project, which is the project's own
// folder in the sandbox's in-tree build.
QString absoluteDestDir(const QmakeProjectFile &project)
{
    return QDir::cleanPath(QFileInfo(project.path).dir().absoluteFilePath(project.destDir));
}

bool insideApp(const QString &path)
{
    return path == QLatin1String("/app") || path.startsWith(QLatin1String("/app/"));
}

// A name or path that goes into a qmake assignment as it is: no blanks, quotes, "$",
// parentheses or other syntax of qmake's.
bool plainForQmake(const QString &text)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_.+/-]+$)"));
    return plain.match(text).hasMatch();
}

} // namespace

QString QmakeInstallRules::pluginDirectory(
    const QmakeProjectFile *program, const QmakeProjectFile &plugin)
{
    const bool pluginUnderPrefix = plugin.installPath.startsWith(prefixWord + QLatin1Char('/'));
    QString relative;
    if (program && !program->installPath.isEmpty() && !plugin.installPath.isEmpty()
        && program->installPath.startsWith(prefixWord)
            == plugin.installPath.startsWith(prefixWord)) {
        relative = QDir(withPrefix(program->installPath))
                       .relativeFilePath(withPrefix(plugin.installPath));
    } else if (pluginUnderPrefix) {
        // Beside a program whose place is not known (or not under the prefix), the prefix
        // is the best guide.
        const QString dir = QDir::cleanPath(withPrefix(plugin.installPath));
        return insideApp(dir) ? dir : programDir;
    } else if (program && !program->destDir.isEmpty() && !plugin.destDir.isEmpty()) {
        // The folders the build writes to: the layout the developer runs the program in.
        relative = QDir(absoluteDestDir(*program)).relativeFilePath(absoluteDestDir(plugin));
    }
    const QString dir = QDir::cleanPath(programDir + QLatin1Char('/') + relative);
    return insideApp(dir) ? dir : programDir;
}

QStringList QmakeInstallRules::afterAssignments(const QList<QmakeProjectFile> &projects)
{
    QStringList out {
        QStringLiteral("equals(TEMPLATE, app): target.path = /app/bin"),
        QStringLiteral("equals(TEMPLATE, lib): target.path = /app/lib"),
        QStringLiteral("equals(TEMPLATE, lib):contains(CONFIG, plugin): target.path = /app/bin"),
    };
    const QmakeProjectFile *program = nullptr;
    for (const QmakeProjectFile &project : projects) {
        if (project.templateName == QLatin1String("app")) {
            program = &project;
            break;
        }
    }
    for (const QmakeProjectFile &project : projects) {
        if (!project.plugin)
            continue;
        const QString dir = pluginDirectory(program, project);
        if (dir == programDir || !plainForQmake(project.target) || !plainForQmake(dir))
            continue;
        out << QStringLiteral("equals(TEMPLATE, lib):contains(CONFIG, plugin):equals(TARGET, "
                              "%1): target.path = %2")
                   .arg(project.target, dir);
    }
    out << QStringLiteral("if(equals(TEMPLATE, app)|equals(TEMPLATE, lib)): INSTALLS *= target")
        << QStringLiteral("equals(TEMPLATE, lib):if(contains(CONFIG, staticlib)|contains(CONFIG, "
                          "static)): INSTALLS -= target");
    return out;
}
