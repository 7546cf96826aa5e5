/*
 * Checks the fields of a dependency module in a fixed order and stops at the first broken rule,
 * which comes back as a translated sentence. listProblem() runs problem() on an entry before
 * comparing its name with the rest of the build. The dependency is not changed or normalised, and
 * only the compiled patterns are kept between calls, so the checks can be repeated at will.
 */
#include "dependencyrules.h"

#include "filenamerules.h"

#include <QRegularExpression>

// problem() both tests against this list and prints it in its message, so a name added here is
// accepted at once; addDependency() must then know what that system needs, such as a separate
// build folder.
QStringList DependencyRules::buildSystems()
{
    return { QStringLiteral("cmake-ninja"), QStringLiteral("meson"), QStringLiteral("autotools"),
        QStringLiteral("qmake"), QStringLiteral("simple") };
}

bool DependencyRules::isCommitId(const QString &version)
{
    static const QRegularExpression commit(QStringLiteral("^[0-9a-fA-F]{40}$"));
    return commit.match(version).hasMatch();
}

bool DependencyRules::isLocal(const QString &location)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return location.startsWith(QLatin1String("file:")) || !scheme.match(location).hasMatch();
}

bool DependencyRules::isSha256(const QString &text)
{
    // Capitals pass as well: addDependency() lowers the checksum before it reaches the builder.
    static const QRegularExpression sha256(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return sha256.match(text).hasMatch();
}

QString DependencyRules::problem(const BuildSettings::Dependency &dependency)
{
    const QString name = dependency.name;
    if (name.trimmed().isEmpty())
        return tr("A module needs a name.");
    // The name becomes a folder of flatpak-builder's (/run/build/NAME) and a line of its log.
    const QString plain = FileNameRules::plainNameProblem(name);
    if (!plain.isEmpty())
        return tr("The module's name is used as a folder's name. %1").arg(plain);
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return tr("A module's name cannot hold control characters.");
    }
    if (!buildSystems().contains(dependency.buildSystem))
        return tr("The build system \"%1\" is not one of %2.")
            .arg(dependency.buildSystem, buildSystems().join(QStringLiteral(", ")));
    if (dependency.location.trimmed().isEmpty())
        return tr("The module needs the archive or repository it is built from.");
    switch (dependency.sourceType) {
    case BuilderInstance::ArchiveSource:
        // A checksum that is given must be well formed even for a local archive; leaving it empty
        // is accepted for a local one alone.
        if (!dependency.sha256.isEmpty() && !isSha256(dependency.sha256))
            return tr("A SHA-256 checksum has 64 hexadecimal digits.");
        // flatpak-builder refuses a download it cannot check.
        if (dependency.sha256.isEmpty() && !isLocal(dependency.location))
            return tr("An archive downloaded from a URL needs its SHA-256 checksum.");
        // addDependency() hands the version on for git sources only, so one left here would be
        // dropped without a word.
        if (!dependency.version.isEmpty())
            return tr("An archive has no commit or tag.");
        break;
    case BuilderInstance::GitSource:
        if (dependency.version.trimmed().isEmpty())
            return tr("A git repository is built at a commit or a tag: please name one.");
        if (!dependency.sha256.isEmpty())
            return tr("A git repository has no SHA-256 checksum; its commit stands for it.");
        break;
    default:
        return tr("A module is built from an archive or a git repository.");
    }
    const bool simple = dependency.buildSystem == QLatin1String("simple");
    if (simple && dependency.buildCommands.trimmed().isEmpty())
        return tr("The simple build system runs the module's build commands: please give them.");
    // For the other systems addDependency() never reads the commands; refusing them tells the
    // user, who would otherwise believe that they run.
    if (!simple && !dependency.buildCommands.isEmpty())
        return tr("Build commands are run by the simple build system only.");
    return QString();
}

QString DependencyRules::listProblem(
    const QList<BuildSettings::Dependency> &dependencies, const QString &appModuleName, int *index)
{
    QStringList names;
    for (int i = 0; i < dependencies.size(); ++i) {
        const BuildSettings::Dependency &dependency = dependencies.at(i);
        QString found = problem(dependency);
        // An entry's own problem takes precedence over a clash of names. names holds only the
        // entries before this one, so for a, b, a the position reported is 2, the later of the
        // pair.
        if (found.isEmpty() && names.contains(dependency.name))
            found = tr("Two modules are named \"%1\".").arg(dependency.name);
        if (found.isEmpty() && dependency.name == appModuleName)
            found = tr("The application's module has this name already.");
        if (!found.isEmpty()) {
            if (index)
                *index = i;
            return found;
        }
        names << dependency.name;
    }
    // Written on success too, so that a caller's variable does not keep the position of an earlier
    // problem.
    if (index)
        *index = -1;
    return QString();
}
