#include "buildpathfiles.h"

#include <QtTest>

// A package file must not be one of the files the build writes in its build path.
class tst_BuildPathFiles : public QObject {
    Q_OBJECT

private slots:
    void collision_data();
    void collision();
    void throughLink();
};

void tst_BuildPathFiles::collision_data()
{
    QTest::addColumn<QString>("package"); // relative to the build path
    QTest::addColumn<QString>("collidesWith"); // empty: no collision

    QTest::newRow("project name") << "demo"
                                  << "";
    QTest::newRow("with extension") << "demo.flatpak"
                                    << "";
    QTest::newRow("build") << "build"
                           << "build";
    QTest::newRow("repo") << "repo"
                          << "repo";
    QTest::newRow("manifest.json") << "manifest.json"
                                   << "manifest.json";
    QTest::newRow("build_log.txt") << "build_log.txt"
                                   << "build_log.txt";
    // Where Install for me puts the bundle a self-installing executable gives back.
    QTest::newRow("trial install's bundle") << ".crateforge-try.flatpak"
                                            << ".crateforge-try.flatpak";
    QTest::newRow("header") << "header"
                            << "header";
    QTest::newRow("header.c") << "header.c"
                              << "header.c";
    QTest::newRow("header.h") << "header.h"
                              << "header.h";
    QTest::newRow("source_1.tar") << "source_1.tar"
                                  << "source_1.tar";
    QTest::newRow("source_12.tar") << "source_12.tar"
                                   << "source_12.tar";
    QTest::newRow("source_.tar is no packed source") << "source_.tar"
                                                     << "";
    QTest::newRow("state folder") << ".flatpak-builder"
                                  << ".flatpak-builder";
    QTest::newRow("inside the build folder") << "build/files/demo"
                                             << "build";
    QTest::newRow("inside the repository") << "repo/demo"
                                           << "repo";
    QTest::newRow("the build path itself") << ""
                                           << ".";
    QTest::newRow("spelt with dots") << "sub/../manifest.json"
                                     << "manifest.json";
    QTest::newRow("in a folder of its own") << "dist/header"
                                            << "";
    QTest::newRow("beside the build path") << "../header"
                                           << "";
    QTest::newRow("letter case differs") << "Header"
                                         << "";
}

void tst_BuildPathFiles::collision()
{
    QFETCH(QString, package);
    QFETCH(QString, collidesWith);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString buildPath = dir.filePath("out");
    QVERIFY(QDir().mkpath(buildPath));
    QCOMPARE(
        BuildPathFiles::collision(buildPath, buildPath + QLatin1Char('/') + package), collidesWith);
    // The same with the build path chosen with a trailing slash.
    QCOMPARE(BuildPathFiles::collision(
                 buildPath + QLatin1Char('/'), buildPath + QLatin1Char('/') + package),
        collidesWith);
}

void tst_BuildPathFiles::throughLink()
{
    // The package chosen through a link to the build path is the same file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString buildPath = dir.filePath("out");
    QVERIFY(QDir().mkpath(buildPath));
    QVERIFY(QFile::link(buildPath, dir.filePath("link")));
    QCOMPARE(BuildPathFiles::collision(buildPath, dir.filePath("link/header.c")),
        QStringLiteral("header.c"));
    QCOMPARE(BuildPathFiles::collision(dir.filePath("link"), buildPath + "/repo"),
        QStringLiteral("repo"));
}

QTEST_GUILESS_MAIN(tst_BuildPathFiles)
#include "tst_buildpathfiles.moc"
