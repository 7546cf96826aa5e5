#include "qmakeprojectreader.h"

#include "safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace {

// Includes and subprojects nest at most this deep; a project including itself through
// a link stops here instead of looping.
const int maxDepth = 16;
// A project file larger than this is not a hand-written one.
const qint64 maxFileSize = 4 * 1024 * 1024;

const QString prefixWord = QStringLiteral("$$PREFIX");

struct ReadState {
    QHash<QString, QStringList> vars;
    QString proDir;
    QSet<QString> openFiles;
    int depth = 0;
};

// The file split into logical lines: comments dropped, backslash continuations joined.
QStringList logicalLines(const QString &path)
{
    // Regular files only: an include() naming a FIFO would wait for a writer forever, one
    // naming /dev/zero would read until memory runs out.
    QByteArray bytes;
    if (readRegularFile(path, maxFileSize, &bytes) != FileRead::Read)
        return {};
    const QStringList raw = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    QStringList lines;
    QString pending;
    for (QString line : raw) {
        const int hash = line.indexOf(QLatin1Char('#'));
        if (hash >= 0)
            line.truncate(hash);
        line = line.trimmed();
        // A comment line inside a continued value does not end it.
        if (hash >= 0 && line.isEmpty() && !pending.isEmpty())
            continue;
        if (line.endsWith(QLatin1Char('\\'))) {
            pending += line.left(line.size() - 1) + QLatin1Char(' ');
            continue;
        }
        lines << (pending + line).trimmed();
        pending.clear();
    }
    if (!pending.isEmpty())
        lines << pending.trimmed();
    return lines;
}

// Splits text at sep where it is not inside parentheses.
QStringList splitTopLevel(const QString &text, QChar sep)
{
    QStringList parts;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        if (c == sep && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current.trimmed();
    return parts;
}

// Replaces $$VAR and $${VAR} by the values read so far. $$PREFIX stays as written; a
// reference that cannot be resolved (environment, qmake properties, functions) makes the
// result unknown.
QString expand(const QString &value, const ReadState &state, bool *known)
{
    static const QRegularExpression reference(QStringLiteral(
        R"(\$\$(?:\{([A-Za-z_][A-Za-z0-9_.]*)\}|([A-Za-z_][A-Za-z0-9_.]*)(\([^()]*\))?|[\[(]))"));
    QString result;
    int last = 0;
    *known = true;
    QRegularExpressionMatchIterator it = reference.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += value.mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        const QString call = m.captured(3);
        if (name.isEmpty()) {
            *known = false;
            continue;
        }
        if (!call.isEmpty()) {
            // qtLibraryTarget() only adds a suffix in debug builds of other platforms.
            if (name == QLatin1String("qtLibraryTarget") || name == QLatin1String("member")
                || name == QLatin1String("first")) {
                bool innerKnown = true;
                result += expand(call.mid(1, call.size() - 2).trimmed(), state, &innerKnown);
                *known = *known && innerKnown;
            } else {
                *known = false;
            }
            continue;
        }
        if (name == QLatin1String("PREFIX")) {
            result += prefixWord;
            continue;
        }
        const auto found = state.vars.constFind(name);
        if (found == state.vars.constEnd()) {
            *known = false;
            continue;
        }
        result += found->join(QLatin1Char(' '));
    }
    result += value.mid(last);
    return result;
}

QStringList words(const QString &text)
{
    QStringList out;
    static const QRegularExpression word(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    QRegularExpressionMatchIterator it = word.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out << (m.captured(1).isNull() ? m.captured(2) : m.captured(1));
    }
    return out;
}

bool readFile(const QString &path, ReadState &state);

bool isPlatformTrue(const QString &atom, bool *decided)
{
    static const QStringList trueOnes = { QStringLiteral("unix"), QStringLiteral("linux"),
        QStringLiteral("posix"), QStringLiteral("linux-g++"), QStringLiteral("gcc"),
        QStringLiteral("release"), QStringLiteral("CONFIG(release,debug|release)") };
    static const QStringList falseOnes
        = { QStringLiteral("win32"), QStringLiteral("win64"), QStringLiteral("windows"),
              QStringLiteral("macx"), QStringLiteral("mac"), QStringLiteral("macos"),
              QStringLiteral("osx"), QStringLiteral("darwin"), QStringLiteral("ios"),
              QStringLiteral("tvos"), QStringLiteral("watchos"), QStringLiteral("android"),
              QStringLiteral("wasm"), QStringLiteral("emscripten"), QStringLiteral("qnx"),
              QStringLiteral("winrt"), QStringLiteral("msvc"), QStringLiteral("mingw"),
              QStringLiteral("debug"), QStringLiteral("CONFIG(debug,debug|release)") };
    QString compact = atom;
    compact.remove(QLatin1Char(' '));
    *decided = true;
    if (trueOnes.contains(compact) || compact.startsWith(QLatin1String("linux-")))
        return true;
    if (falseOnes.contains(compact) || compact.startsWith(QLatin1String("win32-"))
        || compact.startsWith(QLatin1String("macx-")))
        return false;
    *decided = false;
    return true;
}

// One condition atom such as "unix", "!win32", "contains(CONFIG, plugin)" or
// "isEmpty(PREFIX)". Conditions this reader cannot judge count as true.
bool atomHolds(QString atom, ReadState &state)
{
    bool negated = false;
    while (atom.startsWith(QLatin1Char('!'))) {
        negated = !negated;
        atom = atom.mid(1).trimmed();
    }
    bool decided = false;
    bool holds = isPlatformTrue(atom, &decided);
    static const QRegularExpression call(QStringLiteral(R"(^(\w+)\s*\((.*)\)$)"));
    const QRegularExpressionMatch m = call.match(atom);
    if (!decided && m.hasMatch()) {
        const QString function = m.captured(1);
        const QStringList args = splitTopLevel(m.captured(2), QLatin1Char(','));
        const QString first = args.value(0).trimmed();
        const QString second = args.value(1).trimmed();
        if (function == QLatin1String("include")) {
            bool known = false;
            const QString file = expand(first, state, &known);
            const bool found = known
                && readFile(
                    QDir(state.vars.value(QStringLiteral("PWD")).value(0)).absoluteFilePath(file),
                    state);
            return negated ? !found : found;
        }
        if (function == QLatin1String("isEmpty") && first != QLatin1String("PREFIX")) {
            holds = state.vars.value(first).isEmpty();
            decided = true;
        } else if (function == QLatin1String("contains") && args.size() == 2) {
            holds = state.vars.value(first).contains(second);
            decided = true;
        } else if (function == QLatin1String("equals") && args.size() == 2) {
            holds = state.vars.value(first).join(QLatin1Char(' ')) == second;
            decided = true;
        }
    }
    if (!decided)
        return true;
    return negated ? !holds : holds;
}

// "a:b" needs both; "a|b" needs one.
bool conditionHolds(const QString &condition, ReadState &state)
{
    for (const QString &all : splitTopLevel(condition, QLatin1Char(':'))) {
        if (all.isEmpty())
            continue;
        bool any = false;
        for (const QString &one : splitTopLevel(all, QLatin1Char('|')))
            any = atomHolds(one, state) || any;
        if (!any)
            return false;
    }
    return true;
}

void assign(const QString &name, const QString &op, const QString &value, ReadState &state)
{
    // The install prefix is given on qmake's command line and wins over the project's.
    if (name == QLatin1String("PREFIX"))
        return;
    bool known = true;
    const QStringList values = words(expand(value, state, &known));
    QStringList &var = state.vars[name];
    if (!known
        && (name == QLatin1String("TARGET") || name == QLatin1String("target.path")
            || name == QLatin1String("DESTDIR"))) {
        // Marked unknown rather than guessed.
        var = QStringList { QStringLiteral("$$?") };
        return;
    }
    if (op == QLatin1String("="))
        var = values;
    else if (op == QLatin1String("+="))
        var += values;
    else if (op == QLatin1String("*=")) {
        for (const QString &v : values) {
            if (!var.contains(v))
                var << v;
        }
    } else if (op == QLatin1String("-=")) {
        for (const QString &v : values)
            var.removeAll(v);
    }
}

// One statement without braces: an assignment, possibly behind conditions, or a
// condition with a call such as include(). Returns whether its condition held, for an
// "else" after it.
bool statement(const QString &text, ReadState &state)
{
    static const QRegularExpression assignment(
        QStringLiteral(R"(^(.*?)([A-Za-z_][A-Za-z0-9_.]*)\s*(\+=|-=|\*=|~=|=)(.*)$)"));
    const QRegularExpressionMatch m = assignment.match(text);
    // An operator inside parentheses belongs to a condition's call, not to an assignment.
    if (m.hasMatch() && !m.captured(1).contains(QLatin1Char('('))) {
        QString condition = m.captured(1).trimmed();
        if (!condition.isEmpty() && !condition.endsWith(QLatin1Char(':')))
            return true;
        condition.chop(condition.isEmpty() ? 0 : 1);
        const bool holds = conditionHolds(condition, state);
        if (holds)
            assign(m.captured(2), m.captured(3), m.captured(4).trimmed(), state);
        return holds;
    }
    if (m.hasMatch() && m.captured(1).contains(QLatin1Char('('))) {
        // "cond(a, b): VAR = x": split the conditions from the assignment at the last
        // top-level colon.
        const QStringList parts = splitTopLevel(text, QLatin1Char(':'));
        const QString &last = parts.last();
        static const QRegularExpression plain(
            QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_.]*)\s*(\+=|-=|\*=|~=|=)(.*)$)"));
        const QRegularExpressionMatch a = plain.match(last);
        if (a.hasMatch()) {
            const bool holds
                = conditionHolds(parts.mid(0, parts.size() - 1).join(QLatin1Char(':')), state);
            if (holds)
                assign(a.captured(1), a.captured(2), a.captured(3).trimmed(), state);
            return holds;
        }
    }
    return conditionHolds(text, state);
}

bool readFile(const QString &path, ReadState &state)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || state.depth >= maxDepth || state.openFiles.contains(canonical))
        return false;
    state.openFiles.insert(canonical);
    ++state.depth;
    const QStringList savedPwd = state.vars.value(QStringLiteral("PWD"));
    state.vars[QStringLiteral("PWD")] = QStringList { QFileInfo(path).absolutePath() };

    // One entry per open brace: whether its block counts. lastClosed holds the condition
    // of the block just closed, for an "else" after it.
    QList<bool> blocks;
    bool lastClosed = true;
    for (const QString &line : logicalLines(path)) {
        QString segment;
        int parens = 0;
        auto flush = [&](bool opening) {
            const QString text = segment.trimmed();
            segment.clear();
            const bool active = !blocks.contains(false);
            if (opening) {
                bool holds;
                if (text == QLatin1String("else"))
                    holds = !lastClosed;
                else if (text.startsWith(QLatin1String("else:")))
                    holds = !lastClosed && active && conditionHolds(text.mid(5), state);
                else
                    holds = !active || conditionHolds(text, state);
                blocks << holds;
                return;
            }
            if (text.isEmpty() || !active)
                return;
            if (text.startsWith(QLatin1String("else:"))) {
                if (!lastClosed)
                    statement(text.mid(5), state);
                lastClosed = true;
                return;
            }
            lastClosed = statement(text, state);
        };
        bool inReference = false; // inside $${NAME}, whose braces open no block
        for (const QChar c : line) {
            if (inReference) {
                segment += c;
                inReference = c != QLatin1Char('}');
                continue;
            }
            if (c == QLatin1Char('{') && segment.endsWith(QLatin1String("$$"))) {
                segment += c;
                inReference = true;
                continue;
            }
            if (c == QLatin1Char('('))
                ++parens;
            else if (c == QLatin1Char(')'))
                parens = qMax(0, parens - 1);
            if (parens == 0 && c == QLatin1Char('{')) {
                flush(true);
            } else if (parens == 0 && c == QLatin1Char('}')) {
                flush(false);
                if (!blocks.isEmpty())
                    lastClosed = blocks.takeLast();
            } else {
                segment += c;
            }
        }
        flush(false);
    }

    state.vars[QStringLiteral("PWD")] = savedPwd;
    --state.depth;
    state.openFiles.remove(canonical);
    return true;
}

QString knownOrEmpty(const ReadState &state, const QString &name)
{
    const QString value = state.vars.value(name).join(QLatin1Char(' '));
    return value.contains(QLatin1String("$$?")) ? QString() : value;
}

// The .pro file a SUBDIRS entry stands for.
QString subprojectFile(const QString &entry, const ReadState &state)
{
    const QDir dir(state.proDir);
    const QString file = state.vars.value(entry + QStringLiteral(".file")).join(QLatin1Char(' '));
    if (!file.isEmpty())
        return dir.absoluteFilePath(file);
    QString subdir = state.vars.value(entry + QStringLiteral(".subdir")).join(QLatin1Char(' '));
    if (subdir.isEmpty())
        subdir = entry;
    if (subdir.endsWith(QLatin1String(".pro")))
        return dir.absoluteFilePath(subdir);
    const QString base = QFileInfo(QDir::cleanPath(subdir)).fileName();
    return dir.absoluteFilePath(subdir + QLatin1Char('/') + base + QStringLiteral(".pro"));
}

void readProject(const QString &proFile, int depth, QSet<QString> &seen,
    QList<QmakeProjectFile> &out, QList<QmakeInstallEntry> *installs)
{
    const QFileInfo info(proFile);
    const QString canonical = info.canonicalFilePath();
    // A FIFO or a device is no project, however it is named.
    if (depth >= maxDepth || canonical.isEmpty() || !info.isFile() || seen.contains(canonical))
        return;
    seen.insert(canonical);

    ReadState state;
    state.proDir = info.absolutePath();
    state.vars[QStringLiteral("_PRO_FILE_PWD_")] = QStringList { state.proDir };
    state.vars[QStringLiteral("OUT_PWD")] = QStringList { state.proDir };
    state.vars[QStringLiteral("TEMPLATE")] = QStringList { QStringLiteral("app") };
    state.vars[QStringLiteral("TARGET")] = QStringList { info.completeBaseName() };
    state.vars[QStringLiteral("QT_MAJOR_VERSION")] = QStringList { QStringLiteral("5") };
    state.vars[QStringLiteral("QT")]
        = QStringList { QStringLiteral("core"), QStringLiteral("gui") };
    readFile(info.absoluteFilePath(), state);
    if (installs) {
        for (const QString &name : state.vars.value(QStringLiteral("INSTALLS"))) {
            if (name == QLatin1String("target"))
                continue;
            QmakeInstallEntry entry;
            entry.projectDir = state.proDir;
            entry.path = knownOrEmpty(state, name + QStringLiteral(".path"));
            entry.files = state.vars.value(name + QStringLiteral(".files"));
            *installs << entry;
        }
    }

    const QString templ = state.vars.value(QStringLiteral("TEMPLATE")).value(0);
    if (templ == QLatin1String("subdirs")) {
        for (const QString &entry : state.vars.value(QStringLiteral("SUBDIRS")))
            readProject(subprojectFile(entry, state), depth + 1, seen, out, installs);
        return;
    }
    QmakeProjectFile project;
    project.path = info.absoluteFilePath();
    project.templateName = templ.isEmpty() ? QStringLiteral("app") : templ;
    const QString target = knownOrEmpty(state, QStringLiteral("TARGET"));
    project.target = target.isEmpty() ? info.completeBaseName() : QFileInfo(target).fileName();
    const QStringList config = state.vars.value(QStringLiteral("CONFIG"));
    const bool lib = project.templateName == QLatin1String("lib");
    project.staticLibrary = lib
        && (config.contains(QStringLiteral("staticlib"))
            || config.contains(QStringLiteral("static")));
    project.plugin = lib && config.contains(QStringLiteral("plugin"));
    project.installPath = knownOrEmpty(state, QStringLiteral("target.path"));
    project.destDir = knownOrEmpty(state, QStringLiteral("DESTDIR"));
    project.qtModules = state.vars.value(QStringLiteral("QT"));
    project.libs = state.vars.value(QStringLiteral("LIBS"));
    project.pkgConfig = state.vars.value(QStringLiteral("PKGCONFIG"));
    out << project;
}

} // namespace

QList<QmakeProjectFile> QmakeProjectReader::read(const QString &proFile)
{
    QList<QmakeProjectFile> out;
    QSet<QString> seen;
    readProject(proFile, 0, seen, out, nullptr);
    return out;
}

QList<QmakeInstallEntry> QmakeProjectReader::installEntries(const QString &proFile)
{
    QList<QmakeProjectFile> projects;
    QList<QmakeInstallEntry> installs;
    QSet<QString> seen;
    readProject(proFile, 0, seen, projects, &installs);
    return installs;
}

QStringList QmakeProjectReader::programTargets(const QList<QmakeProjectFile> &projects)
{
    QStringList targets;
    for (const QmakeProjectFile &project : projects) {
        if (project.templateName == QLatin1String("app") && !targets.contains(project.target))
            targets << project.target;
    }
    return targets;
}
