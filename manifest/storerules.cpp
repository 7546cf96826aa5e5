/*
 * Checks a manifest's JSON against a store's rules and returns one text for each breach found.
 * problems() takes the sandbox arguments and the application ID out of the JSON, passes them to
 * finishArgsProblems() and appends what sourceProblems() collects by walking the modules. No state
 * is kept between calls. The rule's name comes first in each text and grantedWithReason() reads it
 * back, so a rule renamed in one place must be renamed in the other.
 */
#include "storerules.h"

#include <QJsonArray>

namespace {

// "--filesystem=home", "--filesystem=home:ro", "--filesystem=home/" ...: one folder,
// whatever its access suffix.
bool grantsFolder(const QString &arg, const QString &folder)
{
    const QString prefix = QStringLiteral("--filesystem=") + folder;
    if (!arg.startsWith(prefix))
        return false;
    const QString rest = arg.mid(prefix.size());
    // With folder "home", "--filesystem=home:ro" leaves ":ro" and matches; "--filesystem=homework"
    // leaves "work" and "--filesystem=home/Music" leaves "/Music", and neither matches.
    return rest.isEmpty() || rest == QLatin1String("/") || rest.startsWith(QLatin1Char(':'));
}

// Appends to problems, a module's own sources before its nested modules. A value of another JSON
// type than expected converts to an empty object or array, so a module given as a plain string
// adds nothing.
void checkModules(const QJsonArray &modules, QStringList &problems)
{
    for (const QJsonValue &value : modules) {
        const QJsonObject module = value.toObject();
        const QString name = module.value(QStringLiteral("name")).toString();
        const QJsonArray sources = module.value(QStringLiteral("sources")).toArray();
        for (const QJsonValue &sourceValue : sources) {
            const QJsonObject source = sourceValue.toObject();
            const QString type = source.value(QStringLiteral("type")).toString();
            const QString where = source.value(QStringLiteral("url"))
                                      .toString(source.value(QStringLiteral("path")).toString());
            // Reported even beside a stronger checksum; an archive with MD5 alone gives two
            // problems, this one and the missing SHA-256.
            if (source.contains(QStringLiteral("md5")))
                problems << QStringLiteral("module-%1-source-md5-deprecated: %2").arg(name, where);
            const bool checked = source.contains(QStringLiteral("sha256"))
                || source.contains(QStringLiteral("sha512"));
            if ((type == QLatin1String("archive") || type == QLatin1String("file")) && !checked)
                problems << QStringLiteral("module-%1-source-sha256-missing: %2").arg(name, where);
        }
        // A module without nested modules yields an empty array here, which ends the recursion.
        checkModules(module.value(QStringLiteral("modules")).toArray(), problems);
    }
}

} // namespace

// Problems of single arguments come first, in argument order, then those of the socket
// combinations. Wayland with fallback-x11 and "--share=ipc" passes the combination checks.
QStringList StoreRules::finishArgsProblems(const QStringList &finishArgs, const QString &appId)
{
    const auto has
        = [&finishArgs](const char *arg) { return finishArgs.contains(QLatin1String(arg)); };
    const bool x11 = has("--socket=x11");
    const bool fallback = has("--socket=fallback-x11");
    const bool wayland = has("--socket=wayland");
    QStringList problems;
    for (const QString &arg : finishArgs) {
        if (grantsFolder(arg, QStringLiteral("host")))
            problems << QStringLiteral("finish-args-host-filesystem-access: ") + arg;
        if (grantsFolder(arg, QStringLiteral("home")) || grantsFolder(arg, QStringLiteral("~")))
            problems << QStringLiteral("finish-args-home-filesystem-access: ") + arg;
        if (arg == QLatin1String("--socket=system-bus")
            || arg == QLatin1String("--socket=session-bus"))
            problems << QStringLiteral("finish-args-arbitrary-dbus-access: ") + arg;
        if (arg.startsWith(QLatin1String("--talk-name=org.freedesktop.portal.")))
            problems << QStringLiteral("finish-args-portal-talk-name: ") + arg;
        // Without the test for an empty ID, a bare "--own-name=" would count as owning it.
        if (!appId.isEmpty() && arg == QStringLiteral("--own-name=") + appId)
            problems << QStringLiteral("finish-args-unnecessary-appid-own-name: ") + arg;
    }
    if (x11 && wayland)
        problems << QStringLiteral("finish-args-contains-both-x11-and-wayland");
    if (x11 && fallback)
        problems << QStringLiteral("finish-args-contains-both-x11-and-fallback");
    if (fallback && !wayland)
        problems << QStringLiteral("finish-args-fallback-x11-without-wayland");
    if ((x11 || fallback) && !has("--share=ipc"))
        problems << QStringLiteral("finish-args-x11-without-ipc");
    if (wayland && !x11 && !fallback)
        problems << QStringLiteral("finish-args-only-wayland");
    return problems;
}

QStringList StoreRules::sourceProblems(const QJsonObject &manifest)
{
    QStringList problems;
    checkModules(manifest.value(QStringLiteral("modules")).toArray(), problems);
    return problems;
}

QStringList StoreRules::problems(const QJsonObject &manifest)
{
    QStringList finishArgs;
    const QJsonArray args = manifest.value(QStringLiteral("finish-args")).toArray();
    for (const QJsonValue &arg : args)
        finishArgs << arg.toString();
    // "id" is read when "app-id" is absent or not a string; an "app-id" that is an empty string
    // stays empty.
    const QString appId = manifest.value(QStringLiteral("app-id"))
                              .toString(manifest.value(QStringLiteral("id")).toString());
    return finishArgsProblems(finishArgs, appId) + sourceProblems(manifest);
}

bool StoreRules::grantedWithReason(const QString &problem)
{
    // The name ends at the first colon; a text without one, as the socket combinations give, is
    // compared whole.
    const QString rule = problem.section(QLatin1Char(':'), 0, 0);
    return rule == QLatin1String("finish-args-host-filesystem-access")
        || rule == QLatin1String("finish-args-home-filesystem-access")
        || rule == QLatin1String("finish-args-arbitrary-dbus-access");
}
