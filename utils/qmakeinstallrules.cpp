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
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_.+/-]+\z)"));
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
    return out + systemFolderAssignments();
}

QStringList QmakeInstallRules::systemFolderAssignments()
{
    // The sandbox's /usr is the read-only SDK: every install rule is moved under /app,
    // keeping its sub-path. Rewritten once qmake has evaluated the project (so $$[QT_...]
    // folders, scopes and variables are already paths), one statement per word because
    // qmake takes each "-after" word containing "=" as one line of project code.
    // The mapping: /usr/local/X and /usr/X become /app/X, any other absolute /X becomes
    // /app/X; /app/... and relative paths stay.
    const QString toApp = QStringLiteral("^(?!/app(?=/|$))(/usr(/local)?(?=/|$)|(?=/))");
    // A path in DEFINES is one that begins after a non-path character and ends before one.
    const QString before = QStringLiteral("(^|[^-A-Za-z0-9_.+/])");
    const QString after = QStringLiteral("(?![-A-Za-z0-9_.+/])");
    return {
        QStringLiteral(
            "for(cf_i, INSTALLS): cf_from.$${cf_i} = $$clean_path($$eval($${cf_i}.path))"),
        QStringLiteral("for(cf_i, INSTALLS): !isEmpty(cf_from.$${cf_i}): $${cf_i}.path = "
                       "$$replace(cf_from.$${cf_i}, %1, /app)")
            .arg(toApp),
        // A program that compiles in one of the moved folders (DEFINES built from the same
        // variable), or a folder above it such as its prefix, must look where the files
        // are now: each such path written alone in DEFINES is moved the same way. Other
        // paths (the SDK's own files) are left as they are.
        QStringLiteral("for(cf_i, INSTALLS): cf_moved *= $$eval(cf_from.$${cf_i})"),
        QStringLiteral("for(cf_n, 1..8): for(cf_p, cf_moved): cf_moved *= $$dirname(cf_p)"),
        QStringLiteral("for(cf_p, cf_moved): !equals(cf_p, /):!equals(cf_p, "
                       "$$replace(cf_p, %1, /app)): DEFINES = $$replace(DEFINES, "
                       "%2$$re_escape($$cf_p)%3, \\1$$replace(cf_p, %1, /app))")
            .arg(toApp, before, after),
    };
}
