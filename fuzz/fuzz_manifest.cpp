// libFuzzer harness for ManifestContainer::fromJson(): any bytes may arrive (a manifest.json
// edited by hand, cut short, or not JSON at all). Besides not crashing, whatever loaded must
// survive a save and a reload: the reloaded manifest holds the same settings, modules and
// sources.
#include "manifestcontainer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char *what, const QByteArray &saved)
{
    std::fprintf(
        stderr, "fuzz_manifest: %s\n--- saved manifest ---\n%s\n", what, saved.constData());
    std::abort();
}

bool sameOptions(const AppBuildOptions &a, const AppBuildOptions &b)
{
    return a.cflags == b.cflags && a.cxxflags == b.cxxflags && a.cppflags == b.cppflags
        && a.prefix == b.prefix && a.configOpts == b.configOpts && a.makeArgs == b.makeArgs
        && a.makeInstallArgs == b.makeInstallArgs && a.strip == b.strip
        && a.noDebuginfo == b.noDebuginfo;
}

bool sameModule(const AppModule &a, const AppModule &b)
{
    if (a.name != b.name || a.noAutogen != b.noAutogen || a.noParallelMake != b.noParallelMake
        || a.noMakeInstall != b.noMakeInstall || a.buildsystem != b.buildsystem
        || a.buildCommands != b.buildCommands || a.installRule != b.installRule
        || a.postInstall != b.postInstall || a.cleanup != b.cleanup
        || a.sources.size() != b.sources.size())
        return false;
    for (int i = 0; i < a.sources.size(); ++i) {
        const AppSource &s = a.sources.at(i);
        const AppSource &t = b.sources.at(i);
        if (s.type != t.type || s.branch != t.branch || s.commands != t.commands
            || s.destFilename != t.destFilename)
            return false;
    }
    return true;
}

// Text that JSON cannot carry unchanged (lone UTF-16 surrogates become U+FFFD when saved)
// is Qt's business, not the manifest's; such inputs are only checked for not crashing.
bool carriesExactly(const QByteArray &saved)
{
    return !saved.contains("\xef\xbf\xbd");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), static_cast<int>(size));
    ManifestContainer loaded;
    const int result = loaded.fromJson(text);
    if (result != ManifestContainer::LoadOk && result != ManifestContainer::LoadNotJson
        && result != ManifestContainer::LoadIncomplete)
        fail("fromJson() returned a value outside LoadResult", text);
    if (result != ManifestContainer::LoadOk)
        return 0;

    const QByteArray saved = loaded.toJson();
    ManifestContainer reloaded;
    const int again = reloaded.fromJson(saved);
    if (again == ManifestContainer::LoadNotJson)
        fail("toJson() wrote text that fromJson() does not take for JSON", saved);
    if (!carriesExactly(saved))
        return 0;
    const int expected = loaded.modules().isEmpty() ? ManifestContainer::LoadIncomplete
                                                    : ManifestContainer::LoadOk;
    if (again != expected)
        fail("a saved manifest did not load again", saved);
    if (reloaded.appID() != loaded.appID() || reloaded.branch() != loaded.branch()
        || reloaded.runtime() != loaded.runtime() || reloaded.runtimeVer() != loaded.runtimeVer()
        || reloaded.sdkName() != loaded.sdkName() || reloaded.command() != loaded.command()
        || reloaded.sepLocale() != loaded.sepLocale() || reloaded.tags() != loaded.tags()
        || reloaded.finishArgs() != loaded.finishArgs()
        || !sameOptions(reloaded.buildOptions(), loaded.buildOptions()))
        fail("a setting changed between save and reload", saved);
    const QList<AppModule> before = loaded.modules();
    const QList<AppModule> after = reloaded.modules();
    if (before.size() != after.size())
        fail("modules were lost or gained between save and reload", saved);
    for (int i = 0; i < before.size(); ++i)
        if (!sameModule(before.at(i), after.at(i)))
            fail("a module changed between save and reload", saved);
    return 0;
}
