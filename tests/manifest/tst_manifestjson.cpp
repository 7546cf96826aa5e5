// The manifest's JSON text (toJson) and its loader (fromJson).
#include "manifestcontainer.h"
#include "manifestfixtures.h"
#include "manifestreadback.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSharedPointer>
#include <QtTest>

using ContainerPtr = QSharedPointer<ManifestContainer>;
// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so both types have to be
// declared before roundTrip_data names them as column types.
Q_DECLARE_METATYPE(ContainerPtr)
Q_DECLARE_METATYPE(ManifestContainer::LoadResult)

namespace {

// The SHA-256 of no bytes, as the builder gives a local archive.
const QByteArray emptySha256
    = QByteArray::fromHex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

// Parses the text and hands back its top-level object. When the text doesn't parse, or its top
// level is an array, the result is an empty object, so the caller's own comparison fails.
// QJsonObject keeps its keys sorted, so keys() on the result says which members exist but nothing
// about their order in the text. Tests that care about order compare bytes or positions instead.
QJsonObject rootOf(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A parse error is only logged here, because a function that returns a value can't use QVERIFY
    // or QCOMPARE, which leave with a bare return.
    if (error.error != QJsonParseError::NoError)
        qWarning() << "parse error" << error.errorString();
    return doc.object();
}

// Builds a module with every module member that everyModuleMember looks for. Each call gives a
// fresh, equal value, so a test can add one copy to a container and compare the result with
// another.
AppModule fullModule()
{
    AppModule m;
    m.name = QStringLiteral("demo");
    // These three flags are the opposite of what an untouched module writes (no-autogen true, the
    // other two false), so a writer that ignored the fields and wrote the defaults would be
    // noticed.
    m.noAutogen = false;
    m.noParallelMake = true;
    m.noMakeInstall = true;
    m.buildsystem = QStringLiteral("simple");
    m.builddir = true;
    // The second option holds a space on purpose: it must stay one array element, "-DNAME=a b",
    // and not become two.
    m.configOpts = { QStringLiteral("-DCMAKE_BUILD_TYPE=Release"), QStringLiteral("-DNAME=a b") };
    m.subdir = QStringLiteral("src/app");
    m.buildCommands = { QStringLiteral("qmake PREFIX=/app"), QStringLiteral("make") };
    m.installRule = QStringLiteral("install");
    m.postInstall = { QStringLiteral("install -Dm755 demo /app/bin/demo") };
    m.cleanup = { QStringLiteral("/include"), QStringLiteral("*.a") };
    // everyModuleMember reaches into this list by index (0, 2, 3, 4 and 7), so a new source
    // belongs at the end, or those indexes have to move with it. The last entry has an empty type
    // and no other data, which shows the least a source can write.
    m.sources = {
        source("git", "file:///home/u/demo", "master"),
        source("archive", "/b/source_2.tar", {}, {}, {}, "sha256", emptySha256),
        source("file", "https://example.com/x.txt", {}, {}, "x.txt", "sha256",
            QCryptographicHash::hash("x", QCryptographicHash::Sha256)),
        source("script", {}, {}, { "qmake -config release", "echo \"done\" \\ ok" }, "configure"),
        source("shell", {}, {}, { "ls -la", "" }),
        source("patch", "fix.patch"),
        source("bzr", "lp:demo"),
        source({}),
    };
    return m;
}

} // namespace

// QtTest runs each private slot as a test, except that a slot ending in "_data" fills the table
// for the slot of the same name, which then runs once per row. Tests build their own containers,
// so they share no state and can run singly or in any order. Between them they pin the written
// text, the loader's three results and what each result leaves in the container.
class TestManifestJson : public QObject {
    Q_OBJECT

private slots:
    void defaultDocument()
    {
        // An untouched container already writes a complete document. Empty strings are written as
        // "", the empty module list as an array without elements, and both build flags as true,
        // while empty tags, finish-args and the other build options are left out. The text ends
        // with a newline.
        ManifestContainer c;
        const QByteArray expected = "{\n"
                                    "    \"app-id\": \"\",\n"
                                    "    \"branch\": \"\",\n"
                                    "    \"build-options\": {\n"
                                    "        \"no-debuginfo\": true,\n"
                                    "        \"strip\": true\n"
                                    "    },\n"
                                    "    \"command\": \"\",\n"
                                    "    \"modules\": [\n"
                                    "    ],\n"
                                    "    \"runtime\": \"\",\n"
                                    "    \"runtime-version\": \"\",\n"
                                    "    \"sdk\": \"\",\n"
                                    "    \"separate-locales\": false\n"
                                    "}\n";
        QCOMPARE(c.toJson(), expected);
    }

    // Compares raw bytes, because a parsed comparison would miss changes in indentation, member
    // order or escaping. Members are sorted within each object and nested by four spaces a level.
    void fullDocumentByteForByte()
    {
        ManifestContainer c;
        setIdentity(&c);
        c.setSepLocale(true);
        c.setTags({ QStringLiteral("beta") });
        // The null string in the middle must come out as "" and keep its place. Dropping it would
        // turn three arguments into two.
        c.setFinishArgs(
            { QStringLiteral("--share=ipc"), QString(), QStringLiteral("--socket=x11") });
        // strip isn't set here, so its default of true shows up in the expected text next to the
        // no-debuginfo that was turned off. The writer has to give both flags whatever their
        // value.
        AppBuildOptions o;
        o.cflags = QStringLiteral("-O2");
        o.cppflags = QStringLiteral("-DX");
        o.configOpts = { QStringLiteral("--a") };
        o.cxxflags = QStringLiteral("-O3");
        o.noDebuginfo = false;
        c.setBuildOptions(o);
        AppModule first;
        first.name = QStringLiteral("demo");
        first.buildsystem = QStringLiteral("simple");
        first.sources = { source("git", "file:///src/demo", "master"),
            source("archive", "file:///b/source_2.tar", {}, {}, {}, "sha256", emptySha256),
            source("script", {}, {}, { "qmake", "echo \"ok\"" }, "configure") };
        // A module with nothing but a name shows which members are optional: "buildsystem"
        // disappears, while the three flags and an empty "sources" array stay. The array matters,
        // since the loader skips a module that has no "sources" at all.
        AppModule second;
        second.name = QStringLiteral("extra");
        c.addModule(first);
        c.addModule(second);

        const QByteArray expected
            = "{\n"
              "    \"app-id\": \"com.example.demo\",\n"
              "    \"branch\": \"master\",\n"
              "    \"build-options\": {\n"
              "        \"cflags\": \"-O2\",\n"
              "        \"config-opts\": [\n"
              "            \"--a\"\n"
              "        ],\n"
              "        \"cppflags\": \"-DX\",\n"
              "        \"cxxflags\": \"-O3\",\n"
              "        \"no-debuginfo\": false,\n"
              "        \"strip\": true\n"
              "    },\n"
              "    \"command\": \"demo\",\n"
              "    \"finish-args\": [\n"
              "        \"--share=ipc\",\n"
              "        \"\",\n"
              "        \"--socket=x11\"\n"
              "    ],\n"
              "    \"modules\": [\n"
              "        {\n"
              "            \"buildsystem\": \"simple\",\n"
              "            \"name\": \"demo\",\n"
              "            \"no-autogen\": true,\n"
              "            \"no-make-install\": false,\n"
              "            \"no-parallel-make\": false,\n"
              "            \"sources\": [\n"
              "                {\n"
              "                    \"branch\": \"master\",\n"
              "                    \"type\": \"git\",\n"
              "                    \"url\": \"file:///src/demo\"\n"
              "                },\n"
              "                {\n"
              "                    \"path\": \"/b/source_2.tar\",\n"
              "                    \"sha256\": "
              "\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\",\n"
              "                    \"type\": \"archive\"\n"
              "                },\n"
              "                {\n"
              "                    \"commands\": [\n"
              "                        \"qmake\",\n"
              "                        \"echo \\\"ok\\\"\"\n"
              "                    ],\n"
              "                    \"dest-filename\": \"configure\",\n"
              "                    \"type\": \"script\"\n"
              "                }\n"
              "            ]\n"
              "        },\n"
              "        {\n"
              "            \"name\": \"extra\",\n"
              "            \"no-autogen\": true,\n"
              "            \"no-make-install\": false,\n"
              "            \"no-parallel-make\": false,\n"
              "            \"sources\": [\n"
              "            ]\n"
              "        }\n"
              "    ],\n"
              "    \"runtime\": \"org.example.Platform\",\n"
              "    \"runtime-version\": \"5.15\",\n"
              "    \"sdk\": \"org.example.Sdk\",\n"
              "    \"separate-locales\": true,\n"
              "    \"tags\": [\n"
              "        \"beta\"\n"
              "    ]\n"
              "}\n";
        QCOMPARE(c.toJson(), expected);
    }

    // Fault mended: flatpak-builder's key is "cppflags"; "cPPflags" is unknown to it.
    void cppflagsKey()
    {
        ManifestContainer c;
        // Only cppflags is set, so the text check and the key list below also show that empty
        // options such as cflags leave no member behind.
        AppBuildOptions o;
        o.cppflags = QStringLiteral("-DFOO");
        c.setBuildOptions(o);
        const QByteArray text = c.toJson();
        QVERIFY(text.contains("\"cppflags\": \"-DFOO\""));
        QVERIFY(!text.contains("cPPflags"));
        const QJsonObject bo = rootOf(text).value("build-options").toObject();
        // Comparing the whole key list catches extra members as well as missing ones. The expected
        // list has to be in sorted order, as keys() returns it.
        QCOMPARE(bo.keys(), (QStringList { "cppflags", "no-debuginfo", "strip" }));

        // With every option filled in, the complete set of names is pinned. "ldflags" isn't among
        // them, so everyBuildOption() leaves that one empty; desktopKeysAndPathOnlyWhenSet covers
        // it.
        c.setBuildOptions(everyBuildOption());
        QCOMPARE(rootOf(c.toJson()).value("build-options").toObject().keys(),
            (QStringList { "cflags", "config-opts", "cppflags", "cxxflags", "make-args",
                "make-install-args", "no-debuginfo", "prefix", "strip" }));
        // Positions are taken from the raw text because a parsed object would sort the keys by
        // itself. The order depends on the spelling: "config-opts", "cppflags", "cxxflags" follow
        // from o < p < x, whereas a capital P sorts before all lower-case letters and would put
        // the key ahead of "cflags".
        QVERIFY(c.toJson().indexOf("\"config-opts\"") < c.toJson().indexOf("\"cppflags\""));
        QVERIFY(c.toJson().indexOf("\"cppflags\"") < c.toJson().indexOf("\"cxxflags\""));
    }

    void readsBothCppflagsSpellings_data()
    {
        // Values are streamed into a row in the order the columns are added here, and QFETCH in
        // the test finds them by these names.
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("expected");
        QTest::newRow("new key") << QByteArray(R"({"cppflags": "-DNEW", "strip": true})")
                                 << "-DNEW";
        QTest::newRow("old key") << QByteArray(R"({"cPPflags": "-DOLD", "strip": true})")
                                 << "-DOLD";
        // The old key comes first in this text, so the row shows that the new spelling wins by
        // name and not by its place in the document.
        QTest::newRow("both, new wins")
            << QByteArray(R"({"cPPflags": "-DOLD", "cppflags": "-DNEW"})") << "-DNEW";
        QTest::newRow("neither") << QByteArray(R"({"cflags": "-O2"})") << "";
        // Just the two spellings are recognised. Matching is otherwise case-sensitive, so
        // "CPPFLAGS" is passed over like an unknown member and the field stays empty.
        QTest::newRow("other case only") << QByteArray(R"({"CPPFLAGS": "-DX"})") << "";
    }

    void readsBothCppflagsSpellings()
    {
        QFETCH(QByteArray, options);
        QFETCH(QString, expected);
        ManifestContainer c;
        // The rest of the document is the least that gives LoadOk: one module with a "sources"
        // array. Each row's options must hold at least one member too, because an empty
        // "build-options" object makes the result LoadIncomplete.
        const QByteArray text = "{\"build-options\": " + options
            + ", \"modules\": [{\"name\": \"m\", \"sources\": []}]}";
        // fromJson returns a plain int and QCOMPARE wants the same type on both sides, hence the
        // cast of the enum value here and in the other tests.
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadOk));
        QCOMPARE(c.buildOptions().cppflags, expected);
    }

    void twoModulesOptionalMembers()
    {
        ManifestContainer c;
        AppModule a;
        a.name = QStringLiteral("a");
        a.buildsystem = QStringLiteral("qmake");
        a.cleanup = { QStringLiteral("/share/doc") };
        a.sources = { source("git", "file:///x", "main") };
        AppModule b;
        b.name = QStringLiteral("b");
        c.addModule(a);
        c.addModule(b);
        const QJsonArray modules = rootOf(c.toJson()).value("modules").toArray();
        QCOMPARE(modules.size(), 2);
        // Modules are written in the order they were added, so "a" is at index 0 and "b" at index
        // 1.
        const QJsonObject first = modules.at(0).toObject(), second = modules.at(1).toObject();
        QCOMPARE(first.value("name").toString(), QStringLiteral("a"));
        QCOMPARE(first.value("buildsystem").toString(), QStringLiteral("qmake"));
        QCOMPARE(second.value("name").toString(), QStringLiteral("b"));
        // Module b has neither a build system nor cleanup entries, although module a in the same
        // document has both. Optional members are therefore decided for each module by itself.
        QCOMPARE(second.keys(),
            (QStringList {
                "name", "no-autogen", "no-make-install", "no-parallel-make", "sources" }));
        // isArray() has to be checked first: toArray() on a missing member also gives an empty
        // array, so isEmpty() alone would pass if "sources" were left out.
        QVERIFY(second.value("sources").isArray());
        QVERIFY(second.value("sources").toArray().isEmpty());
        QCOMPARE(first.value("sources").toArray().size(), 1);
    }

    void everyModuleMember()
    {
        ManifestContainer c;
        c.addModule(fullModule());
        // Index 0 is the module just added, since a new container starts with none.
        const QJsonObject m = rootOf(c.toJson()).value("modules").toArray().at(0).toObject();
        QCOMPARE(m.keys(),
            (QStringList { "build-commands", "builddir", "buildsystem", "cleanup", "config-opts",
                "install-rule", "name", "no-autogen", "no-make-install", "no-parallel-make",
                "post-install", "sources", "subdir" }));
        // The default passed to toBool is the opposite of the expected value. If the member were
        // missing or not a boolean, it would read as true and fail, whereas a plain toBool() would
        // give false and hide the problem. The next two flags are expected to be true, so the
        // usual default of false does the same for them.
        QCOMPARE(m.value("no-autogen").toBool(true), false);
        QCOMPARE(m.value("no-parallel-make").toBool(), true);
        QCOMPARE(m.value("no-make-install").toBool(), true);
        // flatpak-builder takes builddir as true or false, and each option as one argument.
        QCOMPARE(m.value("builddir"), QJsonValue(true));
        QCOMPARE(m.value("config-opts").toArray(),
            (QJsonArray { "-DCMAKE_BUILD_TYPE=Release", "-DNAME=a b" }));
        // The folder the module is built in, the project file's own.
        QCOMPARE(m.value("subdir").toString(), QStringLiteral("src/app"));
        const QJsonArray sources = m.value("sources").toArray();
        // No source is dropped on writing, not even the one with an empty type, which the index 7
        // checks below rely on.
        QCOMPARE(sources.size(), fullModule().sources.size());
        QCOMPARE(sources.at(0).toObject().keys(), (QStringList { "branch", "type", "url" }));
        // This file source is an https download, so it keeps "url". Its destination name and
        // digest are separate members next to it.
        QCOMPARE(sources.at(2).toObject().keys(),
            (QStringList { "dest-filename", "sha256", "type", "url" }));
        QCOMPARE(
            sources.at(3).toObject().keys(), (QStringList { "commands", "dest-filename", "type" }));
        // The empty second command is kept as "", so the array has two elements, just as the field
        // has.
        QCOMPARE(
            sources.at(4).toObject().value("commands").toArray(), (QJsonArray { "ls -la", "" }));
        // "type" is written even when empty, and it is the only member then. The key list proves
        // it is there; toString() on the next line would give an empty string for a missing member
        // as well.
        QCOMPARE(sources.at(7).toObject().keys(), QStringList { "type" });
        QCOMPARE(sources.at(7).toObject().value("type").toString(), QString());
    }

    void checksumMember_data()
    {
        QTest::addColumn<QString>("checksumType");
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("value");
        // The 64 hex digits decode to 32 bytes whatever their case, so the expected text shows
        // that the writer encodes in lower case. The leading 00 byte checks that zeros at the
        // start aren't lost.
        const QByteArray digest = QByteArray::fromHex(
            "00ff10ABcdEF0123456789aBcDeF9a8b00ff10ABcdEF0123456789aBcDeF9a8b");
        QTest::newRow("sha256 mixed case")
            << "sha256" << digest << QStringList { "sha256", "type", "url" }
            << "00ff10abcdef0123456789abcdef9a8b"
               "00ff10abcdef0123456789abcdef9a8b";
        // The type alone decides whether the member is written: with a type and no bytes, the
        // document still has "sha256", with an empty string as its value.
        QTest::newRow("sha256 empty")
            << "sha256" << QByteArray() << QStringList { "sha256", "type", "url" } << "";
        QTest::newRow("sha512")
            << "sha512" << QCryptographicHash::hash("abc", QCryptographicHash::Sha512)
            << QStringList { "sha512", "type", "url" }
            << "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
               "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f";
        // The reverse of the empty row: the digest has 32 bytes, but without a type there is no
        // key to write it under, so it leaves no trace in the document.
        QTest::newRow("no type") << "" << digest << QStringList { "type", "url" } << "";
        // The digest of empty input is itself 32 bytes long. It must be written out in full and
        // not be mistaken for a missing checksum.
        QTest::newRow("sha256")
            << "sha256" << QCryptographicHash::hash("", QCryptographicHash::Sha256)
            << QStringList { "sha256", "type", "url" }
            << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    }

    void checksumMember()
    {
        QFETCH(QString, checksumType);
        QFETCH(QByteArray, checksum);
        QFETCH(QStringList, keys);
        QFETCH(QString, value);
        ManifestContainer c;
        AppModule m;
        m.name = QStringLiteral("m");
        // The location is a download, so each row expects "url" among its keys. A local path would
        // be written as "path" and change the lists.
        m.sources
            = { source("archive", "https://e.org/a.tar", {}, {}, {}, checksumType, checksum) };
        c.addModule(m);
        const QByteArray text = c.toJson();
        const QJsonObject s = rootOf(text)
                                  .value("modules")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value("sources")
                                  .toArray()
                                  .at(0)
                                  .toObject();
        QCOMPARE(s.keys(), keys);
        // In the row without a type there is no member to look up, and the key list above has
        // already shown that none was written.
        if (!checksumType.isEmpty()) {
            // Needed for the row with an empty checksum: a missing member also converts to an
            // empty string, so comparing the value alone couldn't tell the two apart.
            QVERIFY(s.value(checksumType).isString());
            QCOMPARE(s.value(checksumType).toString(), value);
            QVERIFY(text.contains("\"" + checksumType.toUtf8() + "\": \"" + value.toUtf8() + "\""));
        }
    }

    void sha256IsSixtyFourLowerHex()
    {
        ManifestContainer c;
        AppModule m;
        m.name = QStringLiteral("m");
        // The source holds the raw 32 bytes and the writer turns them into 64 digits. The search
        // text includes both quotes around the value, so a longer or shorter string, or one in
        // upper case, wouldn't match.
        m.sources = { source("archive", "u", {}, {}, {}, "sha256",
            QCryptographicHash::hash("abc", QCryptographicHash::Sha256)) };
        c.addModule(m);
        QVERIFY(c.toJson().contains(
            "\"sha256\": \"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\""));
    }

    void jsonEscapes()
    {
        ManifestContainer c;
        c.setCommand(QStringLiteral("a\"b\\c\td\ne/é"));
        const QByteArray text = c.toJson();
        QVERIFY(text.contains("\"command\": \"a\\\"b\\\\c\\td\\ne/\xc3\xa9\""));
        // The load result isn't compared because this document has no modules and so can't give
        // LoadOk. The top-level members are taken over all the same, which is all this check
        // needs.
        ManifestContainer d;
        d.fromJson(text);
        QCOMPARE(d.command(), c.command());
    }

    void toJsonChangesNothing()
    {
        ManifestContainer c;
        c.addModule(fullModule());
        const QByteArray once = c.toJson();
        // Writing twice must give the same bytes, so anything the writer adapts for the document,
        // such as turning a file URL into a path, must not be stored back into the container.
        QCOMPARE(c.toJson(), once);
        QCOMPARE(c.modules().at(0).configOpts, fullModule().configOpts);
    }

    // Departure (peer finding): flatpak-builder 1.2.3's patch source has no "url"; its
    // file is given by "path". A leading "file://" is dropped.
    void patchSourceWritesPath()
    {
        ManifestContainer c;
        AppModule m;
        m.name = QStringLiteral("m");
        m.sources = { source("patch", "file:///home/u/fix.patch"), source("patch", "rel/x.patch"),
            source("patch") };
        c.addModule(m);
        const QJsonArray s = rootOf(c.toJson())
                                 .value("modules")
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value("sources")
                                 .toArray();
        QCOMPARE(s.at(0).toObject().keys(), (QStringList { "path", "type" }));
        QCOMPARE(s.at(0).toObject().value("path").toString(), QStringLiteral("/home/u/fix.patch"));
        QCOMPARE(s.at(1).toObject().value("path").toString(), QStringLiteral("rel/x.patch"));
        QCOMPARE(s.at(2).toObject().keys(), QStringList { "type" });

        ManifestContainer d;
        QCOMPARE(d.fromJson(c.toJson()), int(ManifestContainer::LoadOk));
        // On loading, a patch's "path" lands in the url field, the one its location was set in
        // before writing. The file URL isn't restored, so the first source comes back as a plain
        // path.
        const QList<AppSource> back = d.modules().at(0).sources;
        QCOMPARE(back.at(0).url, QStringLiteral("/home/u/fix.patch"));
        QCOMPARE(back.at(1).url, QStringLiteral("rel/x.patch"));
        QCOMPARE(back.at(2).url, QString());
        // "url" wins when both are there; a folder's "path" stays a path.
        ManifestContainer e;
        // "strip" is there to make "build-options" non-empty, without which the loader wouldn't
        // reach the modules. The "dir" source checks that moving "path" into url depends on the
        // source's type.
        QCOMPARE(e.fromJson(R"({"build-options": {"strip": true}, "modules": [{"name": "m",
                 "sources": [{"type": "dir", "path": "/a"},
                             {"type": "patch", "url": "u.patch", "path": "p.patch"}]}]})"),
            int(ManifestContainer::LoadOk));
        QCOMPARE(e.modules().at(0).sources.at(0).url, QString());
        QCOMPARE(e.modules().at(0).sources.at(0).path, QStringLiteral("/a"));
        QCOMPARE(e.modules().at(0).sources.at(1).url, QStringLiteral("u.patch"));
    }

    // flatpak-builder takes a local archive or file only as "path": a plain path as "url" is
    // an "Invalid URL" to it, and a file URL needs a checksum the user may not have given.
    // Downloads and repositories keep their "url".
    void localFileSourcesWritePath_data()
    {
        // "key" names the member that must carry the location and "written" its exact text. Three
        // rows start from a file URL, but only those of type file and archive lose the prefix; the
        // git row keeps it.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("written");

        QTest::newRow("file, absolute path") << "file"
                                             << "/home/u/data.txt"
                                             << "path"
                                             << "/home/u/data.txt";
        QTest::newRow("file, file URL") << "file"
                                        << "file:///home/u/a b.txt"
                                        << "path"
                                        << "/home/u/a b.txt";
        QTest::newRow("file, relative path") << "file"
                                             << "data/x.txt"
                                             << "path"
                                             << "data/x.txt";
        QTest::newRow("file, download") << "file"
                                        << "https://e.org/x.txt"
                                        << "url"
                                        << "https://e.org/x.txt";
        QTest::newRow("archive, absolute path") << "archive"
                                                << "/home/u/src.tar.gz"
                                                << "path"
                                                << "/home/u/src.tar.gz";
        QTest::newRow("archive, file URL (a packed folder)") << "archive"
                                                             << "file:///b/source_1.tar"
                                                             << "path"
                                                             << "/b/source_1.tar";
        QTest::newRow("archive, download") << "archive"
                                           << "ftp://e.org/a.tar"
                                           << "url"
                                           << "ftp://e.org/a.tar";
        QTest::newRow("git, file URL") << "git"
                                       << "file:///src/demo"
                                       << "url"
                                       << "file:///src/demo";
    }

    void localFileSourcesWritePath()
    {
        QFETCH(QString, type);
        QFETCH(QString, location);
        QFETCH(QString, key);
        QFETCH(QString, written);
        ManifestContainer c;
        AppModule m = namedModule(QStringLiteral("m"));
        // Each row gets a checksum as well, so the test also shows that moving the location to
        // "path" doesn't push out the "sha256" member.
        m.sources = { source(type, location, {}, {}, {}, "sha256", emptySha256) };
        c.addModule(m);
        const QJsonObject s = rootOf(c.toJson())
                                  .value("modules")
                                  .toArray()
                                  .at(0)
                                  .toObject()
                                  .value("sources")
                                  .toArray()
                                  .at(0)
                                  .toObject();
        // keys() is sorted, so the expected list has to be sorted too. With "path" it already is,
        // but "url" belongs last: { url, sha256, type } becomes { sha256, type, url }.
        QStringList keys { key, "sha256", "type" };
        keys.sort();
        QCOMPARE(s.keys(), keys);
        QCOMPARE(s.value(key).toString(), written);

        // Read back, the location is where the file is, whichever key carried it.
        ManifestContainer back;
        QCOMPARE(back.fromJson(c.toJson()), int(ManifestContainer::LoadOk));
        QCOMPARE(back.modules().at(0).sources.at(0).url, written);
    }

    // The desktop keys and "ldflags" appear only when set; a local file source is
    // written with "path" and no "url".
    void desktopKeysAndPathOnlyWhenSet()
    {
        ManifestContainer c;
        // The container is still untouched here, so these checks see the defaults. The same
        // variable is filled again further down, once the fields are set.
        QJsonObject root = rootOf(c.toJson());
        QVERIFY(!root.contains(QStringLiteral("rename-desktop-file")));
        QVERIFY(!root.contains(QStringLiteral("rename-icon")));
        QVERIFY(!root.contains(QStringLiteral("rename-appdata-file")));
        QVERIFY(!root.value(QStringLiteral("build-options")).toObject().contains("ldflags"));

        c.setRenameDesktopFile(QStringLiteral("demo.desktop"));
        c.setRenameIcon(QStringLiteral("demo"));
        c.setRenameAppDataFile(QStringLiteral("demo.appdata.xml"));
        // A fresh options value has only its flags set by default, so "ldflags" is the one text
        // option in the second document.
        AppBuildOptions o;
        o.ldflags = QStringLiteral("-Wl,--as-needed");
        c.setBuildOptions(o);
        AppModule m = namedModule(QStringLiteral("demo"));
        // No checksum is given, so the key list below also shows that a local file can be written
        // without one.
        m.sources = { source("file", "/b/x.png", {}, {}, "x.png") };
        c.addModule(m);
        root = rootOf(c.toJson());
        QCOMPARE(root.value(QStringLiteral("rename-desktop-file")).toString(),
            QStringLiteral("demo.desktop"));
        QCOMPARE(root.value(QStringLiteral("rename-icon")).toString(), QStringLiteral("demo"));
        QCOMPARE(root.value(QStringLiteral("rename-appdata-file")).toString(),
            QStringLiteral("demo.appdata.xml"));
        QCOMPARE(root.value(QStringLiteral("build-options")).toObject().value("ldflags").toString(),
            QStringLiteral("-Wl,--as-needed"));
        const QJsonObject written = root.value(QStringLiteral("modules"))
                                        .toArray()
                                        .at(0)
                                        .toObject()
                                        .value(QStringLiteral("sources"))
                                        .toArray()
                                        .at(0)
                                        .toObject();
        QCOMPARE(written.keys(), (QStringList { "dest-filename", "path", "type" }));
        QCOMPARE(written.value(QStringLiteral("path")).toString(), QStringLiteral("/b/x.png"));
    }

    void fromJsonNotJson_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not json");
        // The app-id is complete before the text breaks off. Comparing appID with "keep" in the
        // test shows that nothing from a half-read document is taken over.
        QTest::newRow("truncated") << QByteArray("{\"app-id\": \"x\"");
        // A bare number has no object or array around it, and the loader reports it in the same
        // way as text that can't be parsed.
        QTest::newRow("scalar") << QByteArray("42");
    }

    void fromJsonNotJson()
    {
        QFETCH(QByteArray, text);
        ManifestContainer c;
        // These values are set to differ from a new container's, so the checks after the load can
        // tell "left alone" from "reset". LoadNotJson is the one result that promises an untouched
        // container; LoadIncomplete may already have replaced top-level members.
        c.setAppID(QStringLiteral("keep"));
        c.setSepLocale(true);
        c.addModule(namedModule(QStringLiteral("kept")));
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadNotJson));
        QCOMPARE(c.appID(), QStringLiteral("keep"));
        QCOMPARE(c.sepLocale(), true);
        QCOMPARE(c.modules().size(), 1);
    }

    void fromJsonEmptyModules()
    {
        ManifestContainer c;
        c.setAppID(QStringLiteral("old"));
        c.addModule(namedModule(QStringLiteral("kept")));
        // Everything but the module list is usable, and the unknown member must be passed over
        // without changing the result.
        const QByteArray text = R"({"app-id": "new.app.id", "branch": "b", "runtime": "r",
            "runtime-version": "v", "sdk": "s", "command": "c", "separate-locales": true,
            "tags": ["t"], "finish-args": ["--share=network"],
            "build-options": {"cflags": "-O1", "strip": false, "no-debuginfo": true},
            "modules": [], "unknown": 1})";
        // LoadIncomplete doesn't mean that nothing was read. The top-level members and the build
        // options are replaced before the loader finds that there is no module to take, so a
        // caller who needs all or nothing has to load into a separate container.
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadIncomplete));
        QCOMPARE(c.appID(), QStringLiteral("new.app.id"));
        QCOMPARE(c.branch(), QStringLiteral("b"));
        QCOMPARE(c.runtime(), QStringLiteral("r"));
        QCOMPARE(c.runtimeVer(), QStringLiteral("v"));
        QCOMPARE(c.sdkName(), QStringLiteral("s"));
        QCOMPARE(c.command(), QStringLiteral("c"));
        QCOMPARE(c.sepLocale(), true);
        QCOMPARE(c.tags(), QList<QString> { "t" });
        QCOMPARE(c.finishArgs(), QList<QString> { "--share=network" });
        QCOMPARE(c.buildOptions().cflags, QStringLiteral("-O1"));
        QCOMPARE(c.buildOptions().strip, false);
        QCOMPARE(c.buildOptions().noDebuginfo, true);
        QCOMPARE(c.modules().size(), 1); // never emptied

        // A missing "modules" member and one that holds an object give the same result as the
        // empty array above. In the missing case the build options are shown to be read all the
        // same.
        ManifestContainer missing;
        QCOMPARE(missing.fromJson(R"({"build-options": {"strip": true}})"),
            int(ManifestContainer::LoadIncomplete));
        QCOMPARE(missing.buildOptions().strip, true);
        ManifestContainer wrongType;
        QCOMPARE(wrongType.fromJson(R"({"build-options": {"strip": true}, "modules": {}})"),
            int(ManifestContainer::LoadIncomplete));
    }

    void fromJsonWithoutBuildOptions_data()
    {
        QTest::addColumn<QByteArray>("member");
        // Each row's text brings its own trailing comma, so it can be placed straight after the
        // opening brace. The empty row then leaves a valid document that simply lacks the member.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("empty object") << QByteArray(R"("build-options": {},)");
        QTest::newRow("array") << QByteArray(R"("build-options": ["x"],)");
    }

    void fromJsonWithoutBuildOptions()
    {
        QFETCH(QByteArray, member);
        ManifestContainer c;
        // Both values differ from the defaults, so the test can see whether the earlier options
        // survive a load that finds none.
        AppBuildOptions before;
        before.cflags = QStringLiteral("-Ostay");
        before.strip = false;
        c.setBuildOptions(before);
        // The module in this text is a valid one. That it isn't loaded below is due to the build
        // options alone.
        const QByteArray text = "{" + member + R"("app-id": "a.b.c", "separate-locales": true,
            "tags": ["x", 5, ""], "finish-args": ["--f"],
            "modules": [{"name": "m", "sources": []}]})";
        // Top-level members are replaced first, then the loader stops for want of build options:
        // the old ones stay and the modules are not read. Missing, empty and wrongly typed
        // "build-options" are treated alike.
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadIncomplete));
        QCOMPARE(c.appID(), QStringLiteral("a.b.c"));
        QCOMPARE(c.branch(), QString());
        QCOMPARE(c.sepLocale(), true);
        // The number 5 becomes an empty string instead of being dropped, so list elements keep
        // their positions and the third, truly empty tag is still the third.
        QCOMPARE(c.tags(), (QList<QString> { "x", "", "" }));
        QCOMPARE(c.finishArgs(), QList<QString> { "--f" });
        QCOMPARE(c.buildOptions().cflags, QStringLiteral("-Ostay"));
        QCOMPARE(c.buildOptions().strip, false);
        QVERIFY(c.modules().isEmpty());
    }

    void fromJsonTopLevelArray()
    {
        ManifestContainer c;
        c.setAppID(QStringLiteral("x"));
        c.setSepLocale(true);
        c.setTags({ QStringLiteral("t") });
        // An array is valid JSON, so the result isn't LoadNotJson. But it has no members, so the
        // top-level fields are overwritten as if each were missing: the name becomes empty, the
        // flag false and the tags an empty list.
        QCOMPARE(c.fromJson("[1, 2]"), int(ManifestContainer::LoadIncomplete));
        QCOMPARE(c.appID(), QString());
        QCOMPARE(c.sepLocale(), false);
        QVERIFY(c.tags().isEmpty());
    }

    void fromJsonModulesAndSources()
    {
        ManifestContainer c;
        AppModule existing;
        existing.name = QStringLiteral("existing");
        c.addModule(existing);
        // The entries mix modules that must be skipped with ones that must be kept, so the list of
        // names after loading shows exactly where the loader draws the line.
        const QByteArray text = R"({"build-options": {"cflags": "x"},
            "modules": [
                {"name": "no-sources"},
                {"name": "null-sources", "sources": null},
                {},
                5,
                {"name": "empty-sources", "sources": []},
                {"name": "string-sources", "sources": "oops"},
                {"name": "full", "no-autogen": true, "no-parallel-make": true,
                 "no-make-install": true, "buildsystem": "qmake", "builddir": true,
                 "subdir": "sd", "config-opts": ["-Dx", 1], "build-commands": ["a", 1, "b"],
                 "install-rule": "ir",
                 "post-install": ["p"], "cleanup": ["c"],
                 "sources": [{}, 7, {"type": "archive", "url": "u", "md5": "abc",
                              "sha256": "def", "branch": "br", "commands": ["x", null],
                              "dest-filename": "df"},
                             {"type": "git"}]},
                {"name": "flags-missing", "sources": []}
            ]})";
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadOk));
        const QList<AppModule> ms = c.modules();
        // The modules without "sources", with a null one, the empty object and the number are
        // skipped, and none of them spoils the LoadOk. An empty array or even a string for
        // "sources" is enough to keep a module. The module that was there before stays in front,
        // so loaded ones start at index 1.
        QCOMPARE(names(ms),
            (QStringList {
                "existing", "empty-sources", "string-sources", "full", "flags-missing" }));
        QVERIFY(ms.at(1).sources.isEmpty());
        QVERIFY(ms.at(2).sources.isEmpty());
        const AppModule &full = ms.at(3);
        QCOMPARE(full.noAutogen, true);
        QCOMPARE(full.noParallelMake, true);
        QCOMPARE(full.noMakeInstall, true);
        QCOMPARE(full.buildsystem, QStringLiteral("qmake"));
        QCOMPARE(full.builddir, true);
        QCOMPARE(full.configOpts, (QList<QString> { "-Dx", "" }));
        QCOMPARE(full.subdir, QStringLiteral("sd"));
        QCOMPARE(full.buildCommands, (QList<QString> { "a", "", "b" }));
        QCOMPARE(full.installRule, QStringLiteral("ir"));
        QCOMPARE(full.postInstall, QList<QString> { "p" });
        QCOMPARE(full.cleanup, QList<QString> { "c" });
        // Of the four entries, the empty object and the number 7 are skipped. A source with just a
        // type is kept, and so becomes index 1 here.
        QCOMPARE(full.sources.size(), 2);
        const AppSource &s = full.sources.at(0);
        QCOMPARE(s.type, QStringLiteral("archive"));
        QCOMPARE(s.url, QStringLiteral("u"));
        QCOMPARE(s.branch, QStringLiteral("br"));
        // A null in a list of texts reads as an empty string, like the number in config-opts
        // above, so the commands after it don't move up.
        QCOMPARE(s.commands, (QList<QString> { "x", "" }));
        QCOMPARE(s.destFilename, QStringLiteral("df"));
        // Neither "md5" nor "sha256" is turned back into a checksum type with its bytes. roundTrip
        // has to allow for this when it compares texts.
        QCOMPARE(s.checksumType, QString());
        QCOMPARE(s.checksum, QByteArray());
        QCOMPARE(full.sources.at(1).type, QStringLiteral("git"));
        // A missing flag reads as false: the defaults do not survive.
        QCOMPARE(ms.at(4).noAutogen, false);
        // A new container has both flags on, yet they are false here because the loaded
        // "build-options" names only cflags. Loaded options replace the old ones as a whole and
        // are not merged into them.
        QCOMPARE(c.buildOptions().strip, false);
        QCOMPARE(c.buildOptions().noDebuginfo, false);
        QCOMPARE(c.buildOptions().cflags, QStringLiteral("x"));
    }

    void wrongTypesReadAsEmpty()
    {
        ManifestContainer c;
        // Each value has a type its member doesn't expect. The loader reads such a value as empty
        // or false and still reports LoadOk, because the result depends on non-empty build options
        // and a usable module, not on the types inside. No conversion takes place: the string
        // "true" and the number 1 both read as false.
        const QByteArray text = R"({"app-id": 5, "branch": true, "runtime": null,
            "runtime-version": ["x"], "sdk": {}, "command": 1.5, "separate-locales": "true",
            "tags": "a", "finish-args": {"a": 1},
            "build-options": {"cflags": 1, "strip": 1, "no-debuginfo": "yes",
                              "config-opts": "x", "make-args": [true, "m"]},
            "modules": [{"name": 3, "no-autogen": "true", "sources": [{"type": 1}]}]})";
        QCOMPARE(c.fromJson(text), int(ManifestContainer::LoadOk));
        verifyEmptyTopLevel(c);
        QCOMPARE(c.buildOptions().cflags, QString());
        QCOMPARE(c.buildOptions().strip, false);
        QCOMPARE(c.buildOptions().noDebuginfo, false);
        // A single text where a list is expected gives an empty list and not a list of one, while
        // a wrong element inside a real list becomes an empty string.
        QVERIFY(c.buildOptions().configOpts.isEmpty());
        QCOMPARE(c.buildOptions().makeArgs, (QList<QString> { "", "m" }));
        QCOMPARE(c.modules().size(), 1);
        QCOMPARE(c.modules().at(0).name, QString());
        QCOMPARE(c.modules().at(0).noAutogen, false);
        // The source isn't an empty object, so it is kept even though its type can't be read.
        QCOMPARE(c.modules().at(0).sources.at(0).type, QString());
    }

    void roundTrip_data()
    {
        // The column holds shared pointers, so a container stays alive in the table after the
        // block that built it has ended, until its row is run.
        QTest::addColumn<ContainerPtr>("container");
        QTest::addColumn<ManifestContainer::LoadResult>("expectedResult");

        {
            ContainerPtr c(new ManifestContainer);
            // The written document has an empty "modules" array, so reading it back can only give
            // LoadIncomplete. The fields must agree even so.
            QTest::newRow("new container, no modules") << c << ManifestContainer::LoadIncomplete;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setSepLocale(true);
            c->setTags({ QStringLiteral("a"), QString(), QStringLiteral("ü") });
            c->setFinishArgs({ QStringLiteral("--share=ipc"), QString(),
                QStringLiteral("--own-name=com.example.demo") });
            c->setBuildOptions(everyBuildOption());
            c->addModule(fullModule());
            c->addModule(namedModule(QStringLiteral("plain")));
            // Here noAutogen is false and noMakeInstall true, while noParallelMake keeps its
            // default of false. In fullModule() the last two are both true, so only this module
            // would reveal that they had been swapped.
            AppModule flags;
            flags.name = QStringLiteral("flags");
            flags.noAutogen = false;
            flags.noMakeInstall = true;
            flags.sources = { source("git", "https://git.example.com/r.git") };
            c->addModule(flags);
            QTest::newRow("every field") << c << ManifestContainer::LoadOk;
        }
        {
            // What a build that generates or renames the desktop files writes.
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setRenameDesktopFile(QStringLiteral("demo.desktop"));
            c->setRenameIcon(QStringLiteral("demo-icon"));
            c->setRenameAppDataFile(QStringLiteral("demo.appdata.xml"));
            AppBuildOptions o = everyBuildOption();
            // The value contains commas, a space and quotes, so it must pass through as one text,
            // escaped once and never split.
            o.ldflags = QStringLiteral("-Wl,-z,relro -L\"/app/lib 64\"");
            c->setBuildOptions(o);
            AppModule m = namedModule(QStringLiteral("demo"));
            AppSource file = source("file", "/build path/desktop/com.example.demo.desktop", {}, {},
                "com.example.demo.desktop");
            // A "dir" source keeps its folder in the path field, unlike the file and patch sources
            // beside it, whose locations are in url although they too are written as "path". A
            // loader that ignored the type would put one of them into the wrong field.
            AppSource dir = source("dir");
            dir.path = QStringLiteral("ü/data");
            m.sources = { file, dir, source("patch", "/p/fix.patch") };
            m.postInstall = { QStringLiteral("install -Dm644 a 'b c'") };
            c->addModule(m);
            QTest::newRow("renamed desktop file and icon, ldflags, local paths")
                << c << ManifestContainer::LoadOk;
        }
        {
            // A SHA-256 and a destination folder the user gave; a patch named by a file URL
            // comes back as its path.
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            AppModule m = namedModule(QStringLiteral("demo"));
            AppSource archive = source("archive", "https://example.com/data.tar.xz");
            // 16 digits repeated four times give the 64 of a SHA-256. The text goes into the
            // sha256 field and checksumType stays empty, so roundTrip counts this row as having no
            // checksum and compares the written texts as well.
            archive.sha256 = QStringLiteral("0123456789abcdef").repeated(4);
            archive.dest = QStringLiteral("third party/data");
            AppSource file = source("file", "https://example.com/x.txt", {}, {}, "y.txt");
            file.sha256 = QStringLiteral("fedcba9876543210").repeated(4);
            file.dest = QStringLiteral("extra");
            m.sources = { archive, file, source("patch", "file:///p/fix one.patch") };
            c->addModule(m);
            QTest::newRow("SHA-256 and destination given, patch as file URL")
                << c << ManifestContainer::LoadOk;
        }
        {
            // Modules built before the application's: a git repository at a commit, one at a
            // tag, the simple build system's commands, configure options.
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            AppModule atCommit
                = namedModule(QStringLiteral("greet"), QStringLiteral("cmake-ninja"));
            atCommit.builddir = true;
            atCommit.configOpts
                = { QStringLiteral("-DCMAKE_BUILD_TYPE=Release"), QStringLiteral("-DNAME=a b") };
            // Commit and tag have fields of their own. This source sets only the commit and the
            // one below only the tag, so mixing them up, or writing one as a branch, would show.
            AppSource commit = source("git", "https://git.example.com/greet.git");
            commit.commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
            atCommit.sources = { commit };
            AppModule atTag = namedModule(QStringLiteral("tool"), QStringLiteral("simple"));
            atTag.buildCommands = { QStringLiteral("make PREFIX=/app"),
                QStringLiteral("make install 'PREFIX=/app'") };
            AppSource tag = source("git", "file:///src/tool");
            tag.tag = QStringLiteral("v1.0");
            atTag.sources = { tag };
            // The order of these calls is part of the data: flatpak-builder builds modules in list
            // order, so what the application needs has to stay ahead of it.
            c->addModule(atCommit);
            c->addModule(atTag);
            c->addModule(namedModule(QStringLiteral("demo")));
            QTest::newRow("dependency modules: commit, tag, build commands")
                << c << ManifestContainer::LoadOk;
        }
        {
            ContainerPtr c(new ManifestContainer);
            AppBuildOptions o;
            // Both flags are off and no other option is set. They must still be written as false:
            // if they were left out, "build-options" would be an empty object and the load would
            // end as LoadIncomplete.
            o.strip = false;
            o.noDebuginfo = false;
            c->setBuildOptions(o);
            AppModule m;
            m.noAutogen = false;
            c->addModule(m); // nameless module without sources: still an object
            QTest::newRow("all flags false, empty names") << c << ManifestContainer::LoadOk;
        }
        {
            ContainerPtr c(new ManifestContainer);
            AppBuildOptions o;
            o.cppflags = QStringLiteral("-DONLY");
            c->setBuildOptions(o);
            AppModule m;
            m.name = QStringLiteral("same");
            // The same module is added twice and both must come back. Modules are told apart by
            // position, so a container that looked them up by name would lose one.
            c->addModule(m);
            c->addModule(m);
            QTest::newRow("duplicate module names, cppflags alone")
                << c << ManifestContainer::LoadOk;
        }
        {
            ContainerPtr c(new ManifestContainer);
            c->setSepLocale(false);
            // A list with one empty text is not an empty list: it has to be written as an array
            // holding "", while a list without elements is left out of the document.
            c->setTags({ QString() });
            c->setFinishArgs({ QString() });
            AppModule m;
            m.name = QStringLiteral("src");
            // The second source has a line break, both kinds of quotes and a dollar sign in its
            // commands. The third has a checksum type, so for this row roundTrip compares the
            // fields but not the texts.
            m.sources = { source("script", {}, {}, { QString() }, "configure"),
                source("shell", {}, {}, { "a\nb", "\"quoted\" 'single' $VAR" }),
                source("file", "/tmp/a b.txt", {}, {}, "renamed.txt", "sha256", emptySha256) };
            c->addModule(m);
            QTest::newRow("single empty list elements, odd texts")
                << c << ManifestContainer::LoadOk;
        }
    }

    void roundTrip()
    {
        QFETCH(ContainerPtr, container);
        QFETCH(ManifestContainer::LoadResult, expectedResult);
        ManifestContainer back;
        QCOMPARE(back.fromJson(container->toJson()), int(expectedResult));
        // The comparison gives back a text, so when the containers differ QCOMPARE prints what it
        // found, where a plain true or false would leave the reader searching.
        QCOMPARE(ManifestReadBack::firstDifference(*container, back), QString());
        if (expectedResult == ManifestContainer::LoadOk) {
            // Text is stable: what was read writes the same document again, except
            // for the checksum members, which the reader does not keep.
            bool hasChecksum = false;
            // A single source with a checksum type is enough to skip the text comparison for the
            // whole container. That is the case for the "every field" row, which contains
            // fullModule(), so only the field comparison covers it.
            for (const AppModule &m : container->modules())
                for (const AppSource &s : m.sources)
                    hasChecksum = hasChecksum || !s.checksumType.isEmpty();
            if (!hasChecksum)
                QCOMPARE(back.toJson(), container->toJson());
        }
    }

    void loadingAppendsModules()
    {
        // Within this test the name hides the source() helper that other tests use to build
        // sources, so the helper can't be called here.
        ManifestContainer source;
        source.setAppID(QStringLiteral("a.b.c"));
        source.addModule(namedModule(QStringLiteral("loaded")));
        ManifestContainer target;
        AppModule already;
        already.name = QStringLiteral("already");
        target.addModule(already);
        // The same document is loaded twice to show that a load neither clears the list nor looks
        // for duplicates: one module from before and one from each load make three, with the older
        // ones in front. A caller who wants to replace the contents should start with a new
        // container.
        QCOMPARE(target.fromJson(source.toJson()), int(ManifestContainer::LoadOk));
        QCOMPARE(target.fromJson(source.toJson()), int(ManifestContainer::LoadOk));
        const QList<AppModule> ms = target.modules();
        QCOMPARE(ms.size(), 3);
        QCOMPARE(ms.at(0).name, QStringLiteral("already"));
        QCOMPARE(ms.at(1).name, QStringLiteral("loaded"));
        QCOMPARE(ms.at(2).name, QStringLiteral("loaded"));
    }
};

// Supplies main() with a QCoreApplication, so the tests run without a display. The class is
// defined in a source file, which is why moc's output has to be included below it.
QTEST_GUILESS_MAIN(TestManifestJson)
#include "tst_manifestjson.moc"
