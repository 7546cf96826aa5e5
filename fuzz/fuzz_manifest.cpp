// libFuzzer harness for ManifestContainer::fromJson(): any bytes may arrive (a manifest.json
// edited by hand, cut short, or not JSON at all). Besides not crashing, whatever loaded must
// survive a save and a reload: the reloaded manifest holds every field it held
// (tests/manifest/manifestreadback.h, the rule the manifest tests use as well).
#include "manifestcontainer.h"
#include "manifestreadback.h"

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
    // Every field the format carries, compared as the manifest tests compare it.
    const QString difference = ManifestReadBack::firstDifference(loaded, reloaded);
    if (!difference.isEmpty())
        fail(qPrintable(QStringLiteral("changed between save and reload: ") + difference), saved);
    return 0;
}
