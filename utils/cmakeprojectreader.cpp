#include "cmakeprojectreader.h"

#include "pathrules.h"
#include "safefile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Folders and includes nest at most this deep; a folder added through a link to itself
// stops here instead of looping.
const int maxDepth = 16;
// A list file larger than this is not a hand-written one.
const qint64 maxFileSize = 4 * 1024 * 1024;

struct Argument {
    QString text;
    bool quoted = false; // quoted or bracket argument: one argument, never split at ";"
    bool bracket = false; // bracket argument: no variable is expanded in it
};

struct Command {
    QString name; // lower case
    QList<Argument> args;
};

// Length of the "[==[" opening a bracket at text[pos], or 0 when there is none; *level
// receives the number of "=".
int bracketOpen(const QString &text, int pos, int *level)
{
    if (pos >= text.size() || text.at(pos) != QLatin1Char('['))
        return 0;
    int i = pos + 1;
    while (i < text.size() && text.at(i) == QLatin1Char('='))
        ++i;
    if (i >= text.size() || text.at(i) != QLatin1Char('['))
        return 0;
    *level = i - pos - 1;
    return i - pos + 1;
}

// The position after the "]==]" closing a bracket of the given level, from pos on; the
// text's end when it is never closed. *content receives what lies between.
int bracketClose(const QString &text, int pos, int level, QString *content)
{
    const QString closing = QLatin1Char(']') + QString(level, QLatin1Char('=')) + QLatin1Char(']');
    const int end = text.indexOf(closing, pos);
    if (end < 0) {
        if (content)
            *content = text.mid(pos);
        return text.size();
    }
    if (content)
        *content = text.mid(pos, end - pos);
    return end + closing.size();
}

// Skips a comment starting at text[pos] ("#"): a bracket comment or the rest of the line.
int skipComment(const QString &text, int pos)
{
    int level = 0;
    const int open = bracketOpen(text, pos + 1, &level);
    if (open > 0)
        return bracketClose(text, pos + 1 + open, level, nullptr);
    const int end = text.indexOf(QLatin1Char('\n'), pos);
    return end < 0 ? text.size() : end;
}

// An escape sequence "\x" as CMake reads it in quoted and unquoted arguments.
QString unescape(QChar c)
{
    switch (c.unicode()) {
    case 'n':
        return QStringLiteral("\n");
    case 't':
        return QStringLiteral("\t");
    case 'r':
        return QStringLiteral("\r");
    case ';':
        return QStringLiteral("\\;"); // kept: it stops a list split
    default:
        return QString(c);
    }
}

// The file's commands in order, as CMake's grammar has them. A command that is never
// closed ends the reading.
QList<Command> commandsOf(const QString &text)
{
    static const QRegularExpression identifier(QStringLiteral("\\G[A-Za-z_][A-Za-z0-9_]*"));
    QList<Command> commands;
    int pos = 0;
    const int size = text.size();
    while (pos < size) {
        const QChar c = text.at(pos);
        if (c.isSpace()) {
            ++pos;
            continue;
        }
        if (c == QLatin1Char('#')) {
            pos = skipComment(text, pos);
            continue;
        }
        const QRegularExpressionMatch m = identifier.match(text, pos);
        if (!m.hasMatch()) {
            // Not a command: skipped to the line's end.
            const int end = text.indexOf(QLatin1Char('\n'), pos);
            pos = end < 0 ? size : end;
            continue;
        }
        Command command;
        command.name = m.captured().toLower();
        pos = m.capturedEnd();
        while (
            pos < size && (text.at(pos) == QLatin1Char(' ') || text.at(pos) == QLatin1Char('\t')))
            ++pos;
        if (pos >= size || text.at(pos) != QLatin1Char('('))
            continue;
        ++pos;
        int depth = 1;
        while (pos < size && depth > 0) {
            const QChar a = text.at(pos);
            int level = 0;
            if (a.isSpace()) {
                ++pos;
            } else if (a == QLatin1Char('#')) {
                pos = skipComment(text, pos);
            } else if (a == QLatin1Char('(')) {
                ++depth;
                ++pos;
            } else if (a == QLatin1Char(')')) {
                --depth;
                ++pos;
            } else if (a == QLatin1Char('"')) {
                Argument arg;
                arg.quoted = true;
                ++pos;
                while (pos < size && text.at(pos) != QLatin1Char('"')) {
                    if (text.at(pos) == QLatin1Char('\\') && pos + 1 < size) {
                        // A backslash before the line's end continues the line.
                        if (text.at(pos + 1) != QLatin1Char('\n'))
                            arg.text += unescape(text.at(pos + 1));
                        pos += 2;
                        continue;
                    }
                    arg.text += text.at(pos++);
                }
                ++pos;
                command.args << arg;
            } else if (const int open = bracketOpen(text, pos, &level)) {
                Argument arg;
                arg.quoted = true;
                arg.bracket = true;
                int start = pos + open;
                // A newline right after the opening bracket is not part of the argument.
                if (start < size && text.at(start) == QLatin1Char('\n'))
                    ++start;
                pos = bracketClose(text, start, level, &arg.text);
                command.args << arg;
            } else {
                Argument arg;
                while (pos < size) {
                    const QChar u = text.at(pos);
                    if (u.isSpace() || u == QLatin1Char('(') || u == QLatin1Char(')')
                        || u == QLatin1Char('#') || u == QLatin1Char('"'))
                        break;
                    if (u == QLatin1Char('\\') && pos + 1 < size) {
                        arg.text += unescape(text.at(pos + 1));
                        pos += 2;
                        continue;
                    }
                    arg.text += u;
                    ++pos;
                }
                command.args << arg;
            }
        }
        if (depth > 0)
            break;
        commands << command;
    }
    return commands;
}

struct Scope {
    QHash<QString, QString> vars;
    QString dir; // the current list file's folder (CMAKE_CURRENT_SOURCE_DIR)
};

struct ReadState {
    QString root; // the project's top folder, real path: nothing outside it is read
    CmakeProject project;
    QSet<QString> installed;
    QSet<QString> openFiles;
    int depth = 0;
};

// Replaces ${NAME} (innermost first) by the values known; a reference to something not set
// by the project (the environment, a cache entry from outside, a generator expression)
// makes the result unknown.
QString expand(const QString &text, const Scope &scope, bool *known)
{
    static const QRegularExpression reference(QStringLiteral(R"(\$\{([A-Za-z0-9_.+/-]*)\})"));
    QString result = text;
    for (int round = 0; round < 32; ++round) {
        const QRegularExpressionMatch m = reference.match(result);
        if (!m.hasMatch())
            break;
        const auto found = scope.vars.constFind(m.captured(1));
        if (found == scope.vars.constEnd())
            *known = false;
        result.replace(m.capturedStart(), m.capturedLength(),
            found == scope.vars.constEnd() ? QString() : *found);
    }
    if (result.contains(QLatin1String("$<")) || result.contains(QLatin1String("$ENV{"))
        || result.contains(QLatin1String("${")))
        *known = false;
    return result;
}

// The arguments with variables expanded and unquoted ones split at ";" as CMake does. An
// argument that could not be expanded becomes empty and is listed in unknown.
QStringList values(const QList<Argument> &args, const Scope &scope, QSet<int> *unknown = nullptr)
{
    QStringList out;
    for (const Argument &arg : args) {
        bool known = true;
        const QString text = arg.bracket ? arg.text : expand(arg.text, scope, &known);
        if (!known && unknown)
            unknown->insert(out.size());
        if (arg.quoted) {
            out << QString(text).replace(QLatin1String("\\;"), QLatin1String(";"));
            continue;
        }
        static const QRegularExpression separator(QStringLiteral(R"((?<!\\);)"));
        const QStringList parts = text.split(separator, Qt::SkipEmptyParts);
        // An unknown reference keeps its place, empty, so that it is seen.
        if (parts.isEmpty() && !known)
            out << QString();
        for (const QString &part : parts)
            out << QString(part).replace(QLatin1String("\\;"), QLatin1String(";"));
    }
    return out;
}

// What a condition is on Linux, the system every build runs on: decided only for a
// platform's name alone ("WIN32", "NOT APPLE", "UNIX"); anything else is not judged.
enum class Condition { False, True, Unknown };

Condition conditionOf(QStringList condition)
{
    static const QStringList others = { QStringLiteral("WIN32"), QStringLiteral("APPLE"),
        QStringLiteral("MSVC"), QStringLiteral("ANDROID"), QStringLiteral("IOS"),
        QStringLiteral("MINGW"), QStringLiteral("CYGWIN"), QStringLiteral("EMSCRIPTEN"),
        QStringLiteral("WINCE"), QStringLiteral("WINDOWS_PHONE"), QStringLiteral("WINDOWS_STORE") };
    static const QStringList ours = { QStringLiteral("UNIX"), QStringLiteral("LINUX") };
    bool negated = false;
    while (condition.size() == 2 && condition.first() == QLatin1String("NOT")) {
        negated = !negated;
        condition.removeFirst();
    }
    if (condition.size() != 1)
        return Condition::Unknown;
    bool holds = false;
    if (others.contains(condition.first()))
        holds = false;
    else if (ours.contains(condition.first()))
        holds = true;
    else
        return Condition::Unknown;
    return holds != negated ? Condition::True : Condition::False;
}

QStringList rawWords(const QList<Argument> &args)
{
    QStringList out;
    for (const Argument &arg : args)
        out << arg.text;
    return out;
}

bool isTruthy(const QString &value)
{
    static const QStringList yes = { QStringLiteral("1"), QStringLiteral("ON"),
        QStringLiteral("YES"), QStringLiteral("TRUE"), QStringLiteral("Y") };
    return yes.contains(value.toUpper());
}

void readList(const QString &path, Scope &scope, ReadState &state);

// The folder a relative path names from the current list file's folder, when it lies
// inside the project's tree; empty otherwise.
QString confined(const QString &path, const Scope &scope, const ReadState &state)
{
    QString absolute = QDir(scope.dir).absoluteFilePath(path);
    const QString real = realPath(absolute);
    if (real.isEmpty() || !isWithinDirectory(real, state.root))
        return QString();
    return absolute;
}

void addTarget(
    const QString &name, CmakeTarget::Kind kind, const QString &listFile, ReadState &state)
{
    for (const CmakeTarget &target : qAsConst(state.project.targets)) {
        if (target.name == name)
            return;
    }
    CmakeTarget target;
    target.name = name;
    target.kind = kind;
    target.listFile = listFile;
    state.project.targets << target;
}

void program(
    const QList<Argument> &args, const Scope &scope, const QString &listFile, ReadState &state)
{
    QSet<int> unknown;
    const QStringList v = values(args, scope, &unknown);
    if (v.isEmpty() || unknown.contains(0))
        return;
    if (v.size() > 1 && (v.at(1) == QLatin1String("IMPORTED") || v.at(1) == QLatin1String("ALIAS")))
        return;
    addTarget(v.first(), CmakeTarget::Program, listFile, state);
}

void library(const QList<Argument> &args, const Scope &scope, const QString &listFile,
    bool sharedByDefault, ReadState &state)
{
    QSet<int> unknown;
    const QStringList v = values(args, scope, &unknown);
    if (v.isEmpty() || unknown.contains(0) || v.contains(QLatin1String("IMPORTED"))
        || v.contains(QLatin1String("ALIAS")))
        return;
    CmakeTarget::Kind kind
        = sharedByDefault || isTruthy(scope.vars.value(QStringLiteral("BUILD_SHARED_LIBS")))
        ? CmakeTarget::SharedLibrary
        : CmakeTarget::StaticLibrary;
    const QString type = v.value(1);
    if (type == QLatin1String("SHARED"))
        kind = CmakeTarget::SharedLibrary;
    else if (type == QLatin1String("MODULE"))
        kind = CmakeTarget::ModuleLibrary;
    else if (type == QLatin1String("STATIC") || type == QLatin1String("OBJECT")
        || type == QLatin1String("INTERFACE"))
        kind = CmakeTarget::StaticLibrary;
    addTarget(v.first(), kind, listFile, state);
}

void install(const QList<Argument> &args, const Scope &scope, ReadState &state)
{
    static const QStringList keywords = { QStringLiteral("EXPORT"), QStringLiteral("ARCHIVE"),
        QStringLiteral("LIBRARY"), QStringLiteral("RUNTIME"), QStringLiteral("OBJECTS"),
        QStringLiteral("FRAMEWORK"), QStringLiteral("BUNDLE"), QStringLiteral("PRIVATE_HEADER"),
        QStringLiteral("PUBLIC_HEADER"), QStringLiteral("RESOURCE"), QStringLiteral("FILE_SET"),
        QStringLiteral("CXX_MODULES_BMI"), QStringLiteral("DESTINATION"),
        QStringLiteral("PERMISSIONS"), QStringLiteral("CONFIGURATIONS"),
        QStringLiteral("COMPONENT"), QStringLiteral("INCLUDES"), QStringLiteral("OPTIONAL"),
        QStringLiteral("NAMELINK_ONLY"), QStringLiteral("NAMELINK_SKIP"),
        QStringLiteral("NAMELINK_COMPONENT"), QStringLiteral("EXCLUDE_FROM_ALL"),
        QStringLiteral("RUNTIME_DEPENDENCIES"), QStringLiteral("RUNTIME_DEPENDENCY_SET") };
    QSet<int> unknown;
    const QStringList v = values(args, scope, &unknown);
    if (v.value(0) != QLatin1String("TARGETS"))
        return;
    for (int i = 1; i < v.size() && !keywords.contains(v.at(i)); ++i) {
        if (unknown.contains(i))
            state.project.installUnknown = true;
        else
            state.installed.insert(v.at(i));
    }
}

// The Qt major version a find_package() asks for: its package name (Qt5, Qt6Widgets), or
// with NAMES the names listed there, up to the next keyword.
void findPackage(const QList<Argument> &args, const Scope &scope, ReadState &state)
{
    static const QRegularExpression qtPackage(QStringLiteral("^Qt([56])([A-Z][A-Za-z0-9]*)?$"));
    QSet<int> unknown;
    const QStringList v = values(args, scope, &unknown);
    QStringList names;
    const int listed = v.indexOf(QStringLiteral("NAMES"));
    if (listed >= 0) {
        // Keywords (REQUIRED, COMPONENTS, CONFIG ...) are upper case; Qt's names are not.
        for (int i = listed + 1; i < v.size() && v.at(i) != v.at(i).toUpper(); ++i) {
            if (!unknown.contains(i))
                names << v.at(i);
        }
    } else if (!v.isEmpty() && !unknown.contains(0)) {
        names << v.first();
    }
    for (const QString &name : qAsConst(names)) {
        const QRegularExpressionMatch m = qtPackage.match(name);
        const int major = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (major != 0 && !state.project.qtMajors.contains(major))
            state.project.qtMajors << major;
    }
}

void subdirectory(const QList<Argument> &args, const Scope &scope, ReadState &state)
{
    const QStringList v = values(args, scope);
    if (v.isEmpty())
        return;
    const QString folder = confined(v.first(), scope, state);
    if (folder.isEmpty())
        return;
    // A folder gets a copy of its parent's variables; what it sets stays in it.
    Scope child = scope;
    child.dir = QDir::cleanPath(folder);
    readList(child.dir + QStringLiteral("/CMakeLists.txt"), child, state);
}

void includeFile(const QList<Argument> &args, Scope &scope, ReadState &state)
{
    const QStringList v = values(args, scope);
    // A module name (GNUInstallDirs) comes from CMake, not from the project.
    if (v.isEmpty() || !v.first().endsWith(QLatin1String(".cmake")))
        return;
    const QString file = confined(v.first(), scope, state);
    if (file.isEmpty())
        return;
    // An included file runs in the including scope, its CMAKE_CURRENT_SOURCE_DIR unchanged.
    readList(file, scope, state);
}

void setVariable(const QList<Argument> &args, Scope &scope)
{
    QSet<int> unknown;
    QStringList v = values(args, scope, &unknown);
    if (v.isEmpty() || unknown.contains(0))
        return;
    const QString name = v.takeFirst();
    const int cache = v.indexOf(QStringLiteral("CACHE"));
    const bool parent = v.contains(QStringLiteral("PARENT_SCOPE"));
    if (parent)
        return;
    if (cache >= 0) {
        // A cache entry does not replace a plain variable of the same name.
        if (scope.vars.contains(name))
            return;
        v = v.mid(0, cache);
    }
    bool known = unknown.isEmpty();
    if (!known) {
        scope.vars.remove(name);
        return;
    }
    scope.vars.insert(name, v.join(QLatin1Char(';')));
}

void readList(const QString &path, Scope &scope, ReadState &state)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || state.depth >= maxDepth || state.openFiles.contains(canonical))
        return;
    // Regular files only: a FIFO would wait for a writer forever, /dev/zero never ends.
    QByteArray bytes;
    if (readRegularFile(path, maxFileSize, &bytes) != FileRead::Read)
        return;
    state.openFiles.insert(canonical);
    ++state.depth;
    const QString listFile = QFileInfo(path).absoluteFilePath();

    // One entry per open if(): whether its branch counts, and whether a branch before was
    // surely taken (then an else is not). Branches whose condition is not judged all count,
    // so that a target in any of them is seen.
    struct Block {
        bool active;
        bool taken;
    };
    QList<Block> blocks;
    int skipping = 0; // depth inside function() or macro() bodies, which are not run
    const QList<Command> commands = commandsOf(QString::fromUtf8(bytes));
    for (const Command &command : commands) {
        const QString &name = command.name;
        if (name == QLatin1String("function") || name == QLatin1String("macro")) {
            ++skipping;
            continue;
        }
        if (name == QLatin1String("endfunction") || name == QLatin1String("endmacro")) {
            skipping = qMax(0, skipping - 1);
            continue;
        }
        if (skipping > 0)
            continue;
        const bool outerActive
            = std::all_of(blocks.cbegin(), blocks.cend(), [](const Block &b) { return b.active; });
        if (name == QLatin1String("if")) {
            // The platforms' names come unexpanded: if(WIN32) tests the variable by name.
            const Condition c = conditionOf(rawWords(command.args));
            blocks << Block { c != Condition::False, c == Condition::True };
            continue;
        }
        if (name == QLatin1String("elseif") || name == QLatin1String("else")) {
            if (blocks.isEmpty())
                continue;
            Block &block = blocks.last();
            const Condition c = name == QLatin1String("else") ? Condition::True
                                                              : conditionOf(rawWords(command.args));
            block.active = !block.taken && c != Condition::False;
            block.taken = block.taken || c == Condition::True;
            continue;
        }
        if (name == QLatin1String("endif")) {
            if (!blocks.isEmpty())
                blocks.removeLast();
            continue;
        }
        if (!outerActive)
            continue;

        if (name == QLatin1String("project")) {
            const QStringList v = values(command.args, scope);
            if (v.isEmpty())
                continue;
            scope.vars.insert(QStringLiteral("PROJECT_NAME"), v.first());
            if (state.depth == 1 && state.project.name.isEmpty() && state.openFiles.size() == 1) {
                state.project.name = v.first();
                scope.vars.insert(QStringLiteral("CMAKE_PROJECT_NAME"), v.first());
            }
        } else if (name == QLatin1String("set")) {
            setVariable(command.args, scope);
        } else if (name == QLatin1String("unset")) {
            const QStringList v = values(command.args, scope);
            if (!v.isEmpty())
                scope.vars.remove(v.first());
        } else if (name == QLatin1String("option")) {
            const QStringList v = values(command.args, scope);
            if (v.size() >= 1 && !scope.vars.contains(v.first()))
                scope.vars.insert(v.first(), v.size() >= 3 ? v.at(2) : QStringLiteral("OFF"));
        } else if (name == QLatin1String("add_executable")
            || name == QLatin1String("qt_add_executable")
            || name == QLatin1String("qt5_add_executable")
            || name == QLatin1String("qt6_add_executable")) {
            program(command.args, scope, listFile, state);
        } else if (name == QLatin1String("add_library")) {
            library(command.args, scope, listFile, false, state);
        } else if (name == QLatin1String("qt_add_library")
            || name == QLatin1String("qt6_add_library")) {
            // Qt's form makes a shared library unless told otherwise, as Qt itself is one.
            library(command.args, scope, listFile, true, state);
        } else if (name == QLatin1String("install")) {
            install(command.args, scope, state);
        } else if (name == QLatin1String("find_package")) {
            findPackage(command.args, scope, state);
        } else if (name == QLatin1String("add_subdirectory")) {
            subdirectory(command.args, scope, state);
        } else if (name == QLatin1String("include")) {
            includeFile(command.args, scope, state);
        }
    }

    --state.depth;
    state.openFiles.remove(canonical);
}

} // namespace

CmakeProject CmakeProjectReader::read(const QString &listFile)
{
    ReadState state;
    const QFileInfo info(listFile);
    state.root = realPath(info.absolutePath());
    Scope scope;
    scope.dir = info.absolutePath();
    scope.vars.insert(QStringLiteral("CMAKE_CURRENT_SOURCE_DIR"), scope.dir);
    scope.vars.insert(QStringLiteral("CMAKE_SOURCE_DIR"), scope.dir);
    scope.vars.insert(QStringLiteral("PROJECT_SOURCE_DIR"), scope.dir);
    scope.vars.insert(QStringLiteral("UNIX"), QStringLiteral("1"));
    scope.vars.insert(QStringLiteral("LINUX"), QStringLiteral("1"));
    QByteArray probe;
    state.project.readable = info.isFile() && !state.root.isEmpty()
        && readRegularFile(listFile, maxFileSize, &probe) == FileRead::Read;
    if (!state.project.readable)
        return state.project;
    readList(info.absoluteFilePath(), scope, state);
    for (CmakeTarget &target : state.project.targets)
        target.installed = state.installed.contains(target.name);
    return state.project;
}

QStringList CmakeProjectReader::programTargets(const CmakeProject &project)
{
    QStringList installed;
    QStringList others;
    for (const CmakeTarget &target : project.targets) {
        if (target.kind == CmakeTarget::Program)
            (target.installed ? installed : others)
                << (target.fileName.isEmpty() ? target.name : target.fileName);
    }
    return installed + others;
}

QStringList CmakeProjectReader::uninstalledPrograms(const CmakeProject &project)
{
    QStringList out;
    if (project.installUnknown)
        return out;
    for (const CmakeTarget &target : project.targets) {
        if (target.kind == CmakeTarget::Program && !target.installed)
            out << target.name;
    }
    return out;
}

QStringList CmakeProjectReader::uninstalledLibraries(const CmakeProject &project)
{
    QStringList out;
    for (const CmakeTarget &target : project.targets) {
        if ((target.kind == CmakeTarget::SharedLibrary || target.kind == CmakeTarget::ModuleLibrary)
            && !target.installed)
            out << target.name;
    }
    return out;
}

int CmakeProjectReader::qtMajor(const CmakeProject &project)
{
    return project.qtMajors.size() == 1 ? project.qtMajors.first() : 0;
}
