// The manifest data model — defaults, accessors, name lookups.
#include "manifestcontainer.h"
#include "manifestfixtures.h"

#include <QMetaProperty>
#include <QtTest>

namespace {

QStringList buildsystems(const QList<AppModule> &modules)
{
    QStringList list;
    for (const AppModule &m : modules)
        list << m.buildsystem;
    return list;
}

} // namespace

class TestManifestContainer : public QObject {
    Q_OBJECT

private slots:
    void recordDefaults()
    {
        const AppBuildOptions o;
        QVERIFY(o.cflags.isEmpty() && o.cxxflags.isEmpty() && o.cppflags.isEmpty()
            && o.prefix.isEmpty());
        QVERIFY(o.configOpts.isEmpty() && o.makeArgs.isEmpty() && o.makeInstallArgs.isEmpty());
        QVERIFY(o.strip);
        QVERIFY(o.noDebuginfo);

        const AppSource s;
        QVERIFY(s.type.isEmpty() && s.url.isEmpty() && s.branch.isEmpty() && s.commands.isEmpty()
            && s.destFilename.isEmpty() && s.checksumType.isEmpty() && s.checksum.isEmpty());

        const AppModule m;
        QVERIFY(m.name.isEmpty());
        QVERIFY(m.noAutogen);
        QVERIFY(!m.noParallelMake);
        QVERIFY(!m.noMakeInstall);
        QVERIFY(m.buildsystem.isEmpty() && !m.builddir && m.configOpts.isEmpty()
            && m.subdir.isEmpty() && m.installRule.isEmpty());
        QVERIFY(m.buildCommands.isEmpty() && m.postInstall.isEmpty() && m.cleanup.isEmpty()
            && m.sources.isEmpty());
    }

    void newContainer()
    {
        ManifestContainer c;
        QVERIFY(c.parent() == nullptr);
        verifyEmptyTopLevel(c);
        QVERIFY(c.modules().isEmpty());
        const AppBuildOptions o = c.buildOptions();
        QVERIFY(o.strip);
        QVERIFY(o.noDebuginfo);
        QVERIFY(o.cflags.isEmpty() && o.cxxflags.isEmpty() && o.cppflags.isEmpty()
            && o.prefix.isEmpty() && o.configOpts.isEmpty() && o.makeArgs.isEmpty()
            && o.makeInstallArgs.isEmpty());
        // No child objects are announced: the private part has no parent.
        QVERIFY(c.children().isEmpty());
    }

    void properties()
    {
        const QMetaObject *mo = &ManifestContainer::staticMetaObject;
        const QStringList expected = { "appID", "branch", "runtime", "runtimeVer", "sdkName",
            "command", "sepLocale", "tags", "buildOptions", "finishArgs" };
        QCOMPARE(mo->propertyCount() - mo->propertyOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaProperty p = mo->property(mo->propertyOffset() + i);
            QCOMPARE(QString::fromLatin1(p.name()), expected.at(i));
            QVERIFY(p.isReadable());
            QVERIFY(p.isWritable());
            QVERIFY(!p.hasNotifySignal());
            QVERIFY(p.isDesignable());
            QVERIFY(p.isScriptable());
            QVERIFY(p.isStored());
        }
        // No signals and no slots of its own.
        QCOMPARE(mo->methodCount() - mo->methodOffset(), 0);

        ManifestContainer c;
        QVERIFY(c.setProperty("appID", QStringLiteral("com.example.demo")));
        QCOMPARE(c.appID(), QStringLiteral("com.example.demo"));
        QVERIFY(c.setProperty("tags", QVariant::fromValue(QList<QString> { "a", "b" })));
        QCOMPARE(c.tags(), (QList<QString> { "a", "b" }));
        QCOMPARE(c.property("sepLocale").toBool(), false);
    }

    void identitySetters()
    {
        ManifestContainer c;
        c.setAppID(QStringLiteral(" com.Example.Demo "));
        c.setBranch(QStringLiteral("stable"));
        c.setRuntime(QStringLiteral("org.kde.Platform"));
        c.setRuntimeVer(QStringLiteral("5.15"));
        c.setSdkName(QStringLiteral("org.kde.Sdk"));
        c.setCommand(QStringLiteral("demo --x"));
        c.setSepLocale(true);
        c.setTags({ QStringLiteral("t1"), QString() });
        c.setFinishArgs({ QStringLiteral("--share=ipc") });
        QCOMPARE(c.appID(), QStringLiteral(" com.Example.Demo ")); // no check, no trimming
        QCOMPARE(c.branch(), QStringLiteral("stable"));
        QCOMPARE(c.runtime(), QStringLiteral("org.kde.Platform"));
        QCOMPARE(c.runtimeVer(), QStringLiteral("5.15"));
        QCOMPARE(c.sdkName(), QStringLiteral("org.kde.Sdk"));
        QCOMPARE(c.command(), QStringLiteral("demo --x"));
        QCOMPARE(c.sepLocale(), true);
        QCOMPARE(c.tags(), (QList<QString> { QStringLiteral("t1"), QString() }));
        QCOMPARE(c.finishArgs(), QList<QString> { QStringLiteral("--share=ipc") });
        c.setTags({});
        QVERIFY(c.tags().isEmpty());
    }

    void buildOptionsRoundTrip()
    {
        ManifestContainer c;
        AppBuildOptions in = everyBuildOption();
        in.noDebuginfo = false;
        c.setBuildOptions(in);
        const AppBuildOptions out = c.buildOptions();
        QCOMPARE(out.cflags, in.cflags);
        QCOMPARE(out.cxxflags, in.cxxflags);
        QCOMPARE(out.cppflags, in.cppflags);
        QCOMPARE(out.prefix, in.prefix);
        QCOMPARE(out.configOpts, in.configOpts);
        QCOMPARE(out.makeArgs, in.makeArgs);
        QCOMPARE(out.makeInstallArgs, in.makeInstallArgs);
        QCOMPARE(out.strip, false);
        QCOMPARE(out.noDebuginfo, false);
    }

    void gettersReturnCopies()
    {
        ManifestContainer c;
        c.addModule(namedModule("a"));
        QList<AppModule> copy = c.modules();
        copy[0].name = QStringLiteral("changed");
        copy.append(namedModule("b"));
        QCOMPARE(names(c.modules()), QStringList { "a" });
    }

    void moduleNotFound()
    {
        ManifestContainer c;
        c.addModule(namedModule("demo", "qmake"));
        const AppModule m = c.module(QStringLiteral("missing"));
        QVERIFY(m.name.isEmpty());
        QVERIFY(m.noAutogen);
        QVERIFY(!m.noParallelMake);
        QVERIFY(!m.noMakeInstall);
        QVERIFY(m.buildsystem.isEmpty());
        QVERIFY(m.sources.isEmpty());
        // Exact, case-sensitive, untrimmed comparison.
        QVERIFY(c.module(QStringLiteral("Demo")).name.isEmpty());
        QVERIFY(c.module(QStringLiteral("demo ")).name.isEmpty());
        QCOMPARE(c.module(QStringLiteral("demo")).buildsystem, QStringLiteral("qmake"));
    }

    void duplicateNames()
    {
        ManifestContainer c;
        c.addModule(namedModule("x", "first"));
        c.addModule(namedModule("y", "other"));
        c.addModule(namedModule("x", "second"));
        QCOMPARE(c.modules().size(), 3);
        QCOMPARE(c.module(QStringLiteral("x")).buildsystem, QStringLiteral("first"));

        c.setModule(QStringLiteral("x"), namedModule("x", "new"));
        QCOMPARE(buildsystems(c.modules()), (QStringList { "new", "other", "new" }));
        QCOMPARE(names(c.modules()), (QStringList { "x", "y", "x" }));

        c.removeModule(QStringLiteral("x"));
        QCOMPARE(names(c.modules()), QStringList { "y" });
    }

    void removeAdjacent()
    {
        ManifestContainer c;
        for (const char *n : { "a", "x", "x", "b", "x", "x", "x", "c", "x" })
            c.addModule(namedModule(QString::fromLatin1(n)));
        c.removeModule(QStringLiteral("x"));
        QCOMPARE(names(c.modules()), (QStringList { "a", "b", "c" }));

        ManifestContainer all;
        all.addModule(namedModule("z"));
        all.addModule(namedModule("z"));
        all.removeModule(QStringLiteral("z"));
        QVERIFY(all.modules().isEmpty());
    }

    void setModuleRenames()
    {
        ManifestContainer c;
        c.addModule(namedModule("old", "a"));
        c.addModule(namedModule("keep", "b"));
        c.addModule(namedModule("old", "c"));
        AppModule renamed = namedModule("fresh", "d");
        renamed.noAutogen = false;
        renamed.sources.append(AppSource { "git", "file:///src", "main", {}, {}, {}, {}, {} });
        c.setModule(QStringLiteral("old"), renamed);
        QCOMPARE(names(c.modules()), (QStringList { "fresh", "keep", "fresh" }));
        QCOMPARE(buildsystems(c.modules()), (QStringList { "d", "b", "d" }));
        QCOMPARE(c.modules().at(2).noAutogen, false);
        QCOMPARE(c.modules().at(2).sources.size(), 1);
        QVERIFY(c.module(QStringLiteral("old")).name.isEmpty());
    }

    void unknownNameLeavesListUnchanged()
    {
        ManifestContainer c;
        c.addModule(namedModule("a", "1"));
        c.addModule(namedModule("b", "2"));
        c.setModule(QStringLiteral("nope"), namedModule("nope", "3"));
        c.removeModule(QStringLiteral("nope"));
        c.removeModule(QStringLiteral("A"));
        QCOMPARE(names(c.modules()), (QStringList { "a", "b" }));
        QCOMPARE(buildsystems(c.modules()), (QStringList { "1", "2" }));

        ManifestContainer empty;
        empty.setModule(QStringLiteral("a"), namedModule("a"));
        empty.removeModule(QStringLiteral("a"));
        QVERIFY(empty.modules().isEmpty());
    }

    void addModuleKeepsOrderAndCopies()
    {
        ManifestContainer c;
        AppModule m = namedModule("first");
        c.addModule(m);
        m.name = QStringLiteral("second");
        c.addModule(m);
        c.addModule(namedModule("third"));
        QCOMPARE(names(c.modules()), (QStringList { "first", "second", "third" }));
    }

    void clearModulesKeepsEverythingElse()
    {
        ManifestContainer c;
        setIdentity(&c);
        c.setSepLocale(true);
        c.setTags({ QStringLiteral("t") });
        c.setFinishArgs({ QStringLiteral("--socket=x11") });
        c.setBuildOptions(everyBuildOption());
        c.addModule(namedModule("a"));
        c.addModule(namedModule("b"));
        c.clearModules();
        QVERIFY(c.modules().isEmpty());
        QCOMPARE(c.appID(), QStringLiteral("com.example.demo"));
        QCOMPARE(c.branch(), QStringLiteral("master"));
        QCOMPARE(c.runtime(), QStringLiteral("org.example.Platform"));
        QCOMPARE(c.runtimeVer(), QStringLiteral("5.15"));
        QCOMPARE(c.sdkName(), QStringLiteral("org.example.Sdk"));
        QCOMPARE(c.command(), QStringLiteral("demo"));
        QCOMPARE(c.sepLocale(), true);
        QCOMPARE(c.tags(), QList<QString> { QStringLiteral("t") });
        QCOMPARE(c.finishArgs(), QList<QString> { QStringLiteral("--socket=x11") });
        QCOMPARE(c.buildOptions().cppflags, QStringLiteral("-DQT_NO_DEBUG -I\"/app/include\""));
        QCOMPARE(c.buildOptions().strip, false);
    }
};

QTEST_GUILESS_MAIN(TestManifestContainer)
#include "tst_manifestcontainer.moc"
