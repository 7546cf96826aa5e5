#include "sdklibraries.h"
#include "testfiles.h"

#include <QtTest>

// SdkLibraries::missingLibraries() or missingPackages(): the names an SDK's files folder lacks.
using Lookup = QStringList (*)(const QStringList &names, const QString &sdkFiles);
Q_DECLARE_METATYPE(Lookup)

// The libraries and pkg-config packages a project names that an SDK, laid out as the test
// writes it, lacks; and those the build's own modules provide.
class tst_SdkLibraries : public QObject {
    Q_OBJECT

private slots:
    void linkedNames_data();
    void linkedNames();
    void missingFiles_data();
    void missingFiles();
    void notProvidedBy_data();
    void notProvidedBy();
};

void tst_SdkLibraries::linkedNames_data()
{
    QTest::addColumn<QStringList>("libs");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("folders and libraries") << QStringList { "-L/app/lib", "-lgreet", "-lz",
        "-Wl,--as-needed", "-lgreet" } << QStringList { "greet", "z" };
    QTest::newRow("-l apart from its name")
        << QStringList { "-l", "png16", "-lm" } << QStringList { "png16", "m" };
    QTest::newRow("files and frameworks are no -l") << QStringList { "/usr/lib/libfoo.a",
        "libbar.so", "-framework", "Cocoa" } << QStringList {};
    QTest::newRow("names made by variables are not known")
        << QStringList { "-l$$LIBNAME", "-l$(EXTRA)", "-lok" } << QStringList { "ok" };
}

void tst_SdkLibraries::linkedNames()
{
    QFETCH(QStringList, libs);
    QFETCH(QStringList, names);
    QCOMPARE(SdkLibraries::linkedNames(libs), names);
}

void tst_SdkLibraries::missingFiles_data()
{
    QTest::addColumn<Lookup>("lookup");
    QTest::addColumn<QStringList>("files"); // inside the SDK's files folder
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("missing");

    const Lookup libraries = &SdkLibraries::missingLibraries;
    const Lookup packages = &SdkLibraries::missingPackages;
    const QStringList debian { "lib/x86_64-linux-gnu/libz.so", "lib/x86_64-linux-gnu/libm.a",
        "lib/x86_64-linux-gnu/libpng16.so.16" };
    QTest::newRow("libraries: Debian's multiarch folder")
        << libraries << debian << QStringList { "z", "m", "greet", "greet" }
        << QStringList { "greet" };
    // The runtime's library without its -dev link does not link.
    QTest::newRow("libraries: only the versioned file")
        << libraries << debian << QStringList { "png16" } << QStringList { "png16" };
    QTest::newRow("libraries: lib and lib64")
        << libraries << QStringList { "lib/libssl.so", "lib64/libcrypto.so" }
        << QStringList { "ssl", "crypto", "yaml" } << QStringList { "yaml" };
    QTest::newRow("libraries: a name that climbs out")
        << libraries << QStringList { "lib/libz.so", "libz.so" } << QStringList { "../z", "z" }
        << QStringList { "../z" };
    // Without the SDK's library folders nothing can be told: no warning.
    QTest::newRow("libraries: no library folder")
        << libraries << QStringList { "bin/qmake" } << QStringList { "greet" } << QStringList {};
    QTest::newRow("packages: multiarch and share")
        << packages
        << QStringList { "lib/x86_64-linux-gnu/pkgconfig/zlib.pc", "share/pkgconfig/xproto.pc" }
        << QStringList { "zlib", "xproto", "libgreet" } << QStringList { "libgreet" };
    QTest::newRow("packages: lib/pkgconfig")
        << packages << QStringList { "lib/pkgconfig/libpng.pc" }
        << QStringList { "libpng", "libpng" } << QStringList {};
    QTest::newRow("packages: no pkg-config folder")
        << packages << QStringList { "lib/libz.so" } << QStringList { "zlib" } << QStringList {};
}

void tst_SdkLibraries::missingFiles()
{
    QFETCH(Lookup, lookup);
    QFETCH(QStringList, files);
    QFETCH(QStringList, names);
    QFETCH(QStringList, missing);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QByteArray> tree;
    for (const QString &file : files)
        tree.insert(file, "");
    QVERIFY(writeTree(dir.path(), tree));
    QCOMPARE(lookup(names, dir.path()), missing);
}

void tst_SdkLibraries::notProvidedBy_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QStringList>("left");

    QTest::newRow("same name") << QStringList { "greet", "z" } << QStringList { "greet" }
                               << QStringList { "z" };
    QTest::newRow("lib on either side") << QStringList { "greet", "libyaml" }
                                        << QStringList { "libgreet", "yaml" } << QStringList {};
    QTest::newRow("module with its version")
        << QStringList { "greet" } << QStringList { "greet-1.0.2" } << QStringList {};
    QTest::newRow("case aside") << QStringList { "SDL2" } << QStringList { "sdl2" }
                                << QStringList {};
    QTest::newRow("a longer name is another library")
        << QStringList { "greet" } << QStringList { "greeter", "libgreet-extra" }
        << QStringList { "greet" };
    QTest::newRow("no modules") << QStringList { "greet" } << QStringList {}
                                << QStringList { "greet" };
}

void tst_SdkLibraries::notProvidedBy()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, modules);
    QFETCH(QStringList, left);
    QCOMPARE(SdkLibraries::notProvidedBy(names, modules), left);
}

QTEST_GUILESS_MAIN(tst_SdkLibraries)
#include "tst_sdklibraries.moc"
