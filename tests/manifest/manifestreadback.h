#ifndef MANIFESTREADBACK_H
#define MANIFESTREADBACK_H

// What a manifest holds after toJson() and fromJson(): every field the JSON format carries,
// as the loader gives it back. The JSON tests and the fuzz harness (fuzz/fuzz_manifest.cpp)
// both hold a reloaded manifest to this one rule; it needs Qt Core only.
#include "manifestcontainer.h"

#include <QDebug>
#include <QString>

namespace ManifestReadBack {

namespace Detail {

template <typename T> QString shown(const T &value)
{
    QString text;
    QDebug(&text).nospace() << value;
    return text;
}

// Records the first field whose read-back value is not the expected one.
class Comparison {
public:
    template <typename T> void field(const QString &name, const T &expected, const T &actual)
    {
        if (m_difference.isEmpty() && !(expected == actual))
            m_difference = QStringLiteral("%1: %2 came back as %3")
                               .arg(name, shown(expected), shown(actual));
    }
    QString difference() const { return m_difference; }

private:
    QString m_difference;
};

} // namespace Detail

// The first field where `out`, read back from what `in` wrote, differs from what the loader
// should give back for `in` ("modules[0].sources[2].url: ... came back as ..."), or an empty
// text when every field came back. Not read back: a digest the build computed for a source
// (its checksum type and bytes; a SHA-256 returns as the source's sha256 text), the "path" of
// an archive, file or patch source (its local file is its URL, written as "path" without the
// "file://" scheme, and read back as its URL).
inline QString firstDifference(const ManifestContainer &in, const ManifestContainer &out)
{
    Detail::Comparison c;
    c.field(QStringLiteral("app-id"), in.appID(), out.appID());
    c.field(QStringLiteral("branch"), in.branch(), out.branch());
    c.field(QStringLiteral("runtime"), in.runtime(), out.runtime());
    c.field(QStringLiteral("runtime-version"), in.runtimeVer(), out.runtimeVer());
    c.field(QStringLiteral("sdk"), in.sdkName(), out.sdkName());
    c.field(QStringLiteral("command"), in.command(), out.command());
    c.field(QStringLiteral("separate-locales"), in.sepLocale(), out.sepLocale());
    c.field(QStringLiteral("tags"), in.tags(), out.tags());
    c.field(QStringLiteral("finish-args"), in.finishArgs(), out.finishArgs());
    c.field(QStringLiteral("rename-desktop-file"), in.renameDesktopFile(), out.renameDesktopFile());
    c.field(QStringLiteral("rename-icon"), in.renameIcon(), out.renameIcon());
    c.field(QStringLiteral("rename-appdata-file"), in.renameAppDataFile(), out.renameAppDataFile());
    const AppBuildOptions a = in.buildOptions(), b = out.buildOptions();
    c.field(QStringLiteral("build-options.cflags"), a.cflags, b.cflags);
    c.field(QStringLiteral("build-options.cxxflags"), a.cxxflags, b.cxxflags);
    c.field(QStringLiteral("build-options.cppflags"), a.cppflags, b.cppflags);
    c.field(QStringLiteral("build-options.ldflags"), a.ldflags, b.ldflags);
    c.field(QStringLiteral("build-options.prefix"), a.prefix, b.prefix);
    c.field(QStringLiteral("build-options.config-opts"), a.configOpts, b.configOpts);
    c.field(QStringLiteral("build-options.make-args"), a.makeArgs, b.makeArgs);
    c.field(
        QStringLiteral("build-options.make-install-args"), a.makeInstallArgs, b.makeInstallArgs);
    c.field(QStringLiteral("build-options.strip"), a.strip, b.strip);
    c.field(QStringLiteral("build-options.no-debuginfo"), a.noDebuginfo, b.noDebuginfo);
    const QList<AppModule> ms = in.modules(), ns = out.modules();
    c.field(QStringLiteral("number of modules"), ms.size(), ns.size());
    for (int i = 0; i < ms.size() && i < ns.size(); ++i) {
        const AppModule &m = ms.at(i), &n = ns.at(i);
        const QString module = QStringLiteral("modules[%1].").arg(i);
        c.field(module + QStringLiteral("name"), m.name, n.name);
        c.field(module + QStringLiteral("no-autogen"), m.noAutogen, n.noAutogen);
        c.field(module + QStringLiteral("no-parallel-make"), m.noParallelMake, n.noParallelMake);
        c.field(module + QStringLiteral("no-make-install"), m.noMakeInstall, n.noMakeInstall);
        c.field(module + QStringLiteral("buildsystem"), m.buildsystem, n.buildsystem);
        c.field(module + QStringLiteral("builddir"), m.builddir, n.builddir);
        c.field(module + QStringLiteral("config-opts"), m.configOpts, n.configOpts);
        c.field(module + QStringLiteral("subdir"), m.subdir, n.subdir);
        c.field(module + QStringLiteral("build-commands"), m.buildCommands, n.buildCommands);
        c.field(module + QStringLiteral("install-rule"), m.installRule, n.installRule);
        c.field(module + QStringLiteral("post-install"), m.postInstall, n.postInstall);
        c.field(module + QStringLiteral("cleanup"), m.cleanup, n.cleanup);
        c.field(module + QStringLiteral("number of sources"), m.sources.size(), n.sources.size());
        for (int j = 0; j < m.sources.size() && j < n.sources.size(); ++j) {
            const AppSource &s = m.sources.at(j), &t = n.sources.at(j);
            const QString source = module + QStringLiteral("sources[%1].").arg(j);
            const bool patch = s.type == QLatin1String("patch");
            const bool fileKind
                = patch || s.type == QLatin1String("archive") || s.type == QLatin1String("file");
            QString url = s.url;
            if (fileKind && url.startsWith(QLatin1String("file://")))
                url.remove(0, 7);
            if (fileKind && url.isEmpty())
                url = s.path;
            c.field(source + QStringLiteral("type"), s.type, t.type);
            c.field(source + QStringLiteral("url"), url, t.url);
            c.field(source + QStringLiteral("branch"), s.branch, t.branch);
            c.field(source + QStringLiteral("commit"), s.commit, t.commit);
            c.field(source + QStringLiteral("tag"), s.tag, t.tag);
            c.field(source + QStringLiteral("commands"), s.commands, t.commands);
            c.field(source + QStringLiteral("dest-filename"), s.destFilename, t.destFilename);
            c.field(source + QStringLiteral("path"), fileKind ? QString() : s.path, t.path);
            c.field(source + QStringLiteral("dest"), s.dest, t.dest);
            // A SHA-256 the build computed is written under the key of the user's own.
            const QString sha256 = s.checksumType == QLatin1String("sha256")
                ? QString::fromLatin1(s.checksum.toHex())
                : s.sha256;
            c.field(source + QStringLiteral("sha256"), sha256, t.sha256);
            c.field(source + QStringLiteral("checksum type"), QString(), t.checksumType);
            c.field(source + QStringLiteral("checksum"), QByteArray(), t.checksum);
        }
    }
    return c.difference();
}

} // namespace ManifestReadBack

#endif // MANIFESTREADBACK_H
