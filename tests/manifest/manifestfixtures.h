#ifndef MANIFESTFIXTURES_H
#define MANIFESTFIXTURES_H

// Building blocks for the manifest tests: sources, modules, build options and the
// identity members of a container, and the check of an empty one.
#include "manifestcontainer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

inline AppSource source(const QString &type, const QString &url = QString(),
    const QString &branch = QString(), const QList<QString> &commands = {},
    const QString &destFilename = QString(), const QString &checksumType = QString(),
    const QByteArray &checksum = QByteArray())
{
    return AppSource { type, url, branch, commands, destFilename, checksumType, checksum, {} };
}

// A module with only a name (and a build system), every other member at its default.
inline AppModule namedModule(const QString &name, const QString &buildsystem = QString())
{
    AppModule m;
    m.name = name;
    m.buildsystem = buildsystem;
    return m;
}

inline QStringList names(const QList<AppModule> &modules)
{
    QStringList list;
    for (const AppModule &m : modules)
        list << m.name;
    return list;
}

// Every build option set, with an empty element and a quoted path among the texts;
// strip is off, no-debuginfo keeps its default.
inline AppBuildOptions everyBuildOption()
{
    AppBuildOptions o;
    o.cflags = QStringLiteral("-O2 -pipe");
    o.cxxflags = QStringLiteral("-O2 -std=c++17");
    o.cppflags = QStringLiteral("-DQT_NO_DEBUG -I\"/app/include\"");
    o.prefix = QStringLiteral("/app");
    o.configOpts = { QStringLiteral("--enable-foo"), QString(), QStringLiteral("--with-bar=baz") };
    o.makeArgs = { QStringLiteral("-j2") };
    o.makeInstallArgs = { QStringLiteral("INSTALL_ROOT=/app"), QStringLiteral("V=1") };
    o.strip = false;
    o.noDebuginfo = true;
    return o;
}

// The application's identity: app ID, branch, runtime, its version, SDK and command.
inline void setIdentity(ManifestContainer *c)
{
    c->setAppID(QStringLiteral("com.example.demo"));
    c->setBranch(QStringLiteral("master"));
    c->setRuntime(QStringLiteral("org.example.Platform"));
    c->setRuntimeVer(QStringLiteral("5.15"));
    c->setSdkName(QStringLiteral("org.example.Sdk"));
    c->setCommand(QStringLiteral("demo"));
}

// Checks that every top-level member but the modules and the build options is empty:
// no identity, no tags, no finish arguments, separate-locales off.
inline void verifyEmptyTopLevel(const ManifestContainer &c)
{
    QCOMPARE(c.appID(), QString());
    QCOMPARE(c.branch(), QString());
    QCOMPARE(c.runtime(), QString());
    QCOMPARE(c.runtimeVer(), QString());
    QCOMPARE(c.sdkName(), QString());
    QCOMPARE(c.command(), QString());
    QCOMPARE(c.sepLocale(), false);
    QVERIFY(c.tags().isEmpty());
    QVERIFY(c.finishArgs().isEmpty());
}

#endif // MANIFESTFIXTURES_H
