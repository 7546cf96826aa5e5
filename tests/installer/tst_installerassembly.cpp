/*
 * Checks the two steps that turn the carried stub sources into a self-installing file: writing the
 * template files into a build directory, and appending a payload to a compiled stub in place. The
 * tests that write files each work in a QTemporaryDir of their own, so no state passes between
 * slots and each can run alone. Success is judged by the bytes on disk as well as by return
 * values, and the failing cases also require an error text. Slots ending in _data fill the rows
 * that the slot of the same name without the ending fetches.
 */
#include "installertemplate.h"
#include "payloadjoiner.h"
#include "testfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

// Declared in a .cpp file, so its meta-object code comes in through the .moc include at the end.
// Qt Test finds the tests as private slots.
class TestInstallerAssembly : public QObject {
    Q_OBJECT

private slots:
    void resourceListNamesBothTemplateFiles();
    void writeToCopiesTheTemplate();
    void writeToReplacesALinkWithoutWritingThroughIt();
    void writeToFailsInAMissingDirectory();
    void appendJoinsInChunks_data();
    void appendJoinsInChunks();
    void appendFailsOnUnusableFiles_data();
    void appendFailsOnUnusableFiles();
};

void TestInstallerAssembly::resourceListNamesBothTemplateFiles()
{
    QCOMPARE(InstallerTemplate::resourceFiles(),
        QStringList(
            { QStringLiteral(":/installer/header.c"), QStringLiteral(":/installer/header.h") }));
    // Listing them is enough to make them readable: the library registers its resources.
    const QStringList resources = InstallerTemplate::resourceFiles();
    for (const QString &resource : resources)
        QVERIFY2(QFile(resource).size() > 0, qPrintable(resource));
}

void TestInstallerAssembly::writeToCopiesTheTemplate()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An old header.c is in place beforehand, so the comparison below also shows that writeTo()
    // replaces an existing file instead of keeping or extending it.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("header.c")), "stale content"));

    QString error;
    QVERIFY2(InstallerTemplate::writeTo(dir.path(), &error), qPrintable(error));

    // The carried files are the sources in the tree, byte for byte.
    for (const QString &name : { QStringLiteral("header.c"), QStringLiteral("header.h") }) {
        const QByteArray written = readFile(dir.filePath(name));
        // Two empty arrays would compare equal, so emptiness is ruled out before the comparisons.
        QVERIFY(!written.isEmpty());
        QCOMPARE(written, readFile(QStringLiteral(CF_SOURCE_DIR "/installer/") + name));
        QCOMPARE(written, readFile(QStringLiteral(":/installer/") + name));
    }
}

void TestInstallerAssembly::writeToReplacesALinkWithoutWritingThroughIt()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
    QVERIFY(writeFile(target, "keep me"));
    // The two links cover both ways of writing through one: header.c leads to a file whose content
    // would change, header.h leads to a name where a new file would appear.
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("header.c"))));
    QVERIFY(QFile::link(
        dir.filePath(QStringLiteral("missing")), dir.filePath(QStringLiteral("header.h"))));

    QVERIFY(InstallerTemplate::writeTo(dir.path()));

    QCOMPARE(readFile(target), QByteArray("keep me"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    for (const QString &name : { QStringLiteral("header.c"), QStringLiteral("header.h") }) {
        const QFileInfo written(dir.filePath(name));
        QVERIFY(!written.isSymLink());
        QCOMPARE(readFile(written.filePath()), readFile(QStringLiteral(":/installer/") + name));
    }
}

void TestInstallerAssembly::writeToFailsInAMissingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString error;
    QVERIFY(!InstallerTemplate::writeTo(dir.filePath(QStringLiteral("no/such/dir")), &error));
    QVERIFY(!error.isEmpty());
}

void TestInstallerAssembly::appendJoinsInChunks_data()
{
    QTest::addColumn<qint64>("payloadSize");
    QTest::addColumn<int>("chunks");

    // The expected count is the payload size divided by 1 MiB, rounded up: 2621440 / 1048576 = 2.5
    // gives 3, and 1048577 gives 2 because of its last byte. An exact multiple has no empty chunk
    // at the end, and an empty payload gives 0, which is a success and distinct from the -1 of a
    // failure.
    QTest::newRow("2.5 MiB") << qint64(2621440) << 3;
    QTest::newRow("exactly 1 MiB") << qint64(1048576) << 1;
    QTest::newRow("1 MiB and a byte") << qint64(1048577) << 2;
    QTest::newRow("one byte") << qint64(1) << 1;
    QTest::newRow("empty") << qint64(0) << 0;
}

void TestInstallerAssembly::appendJoinsInChunks()
{
    QFETCH(qint64, payloadSize);
    QFETCH(int, chunks);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray stubBytes = randomBytes(14321, 4711);
    const QByteArray payloadBytes = randomBytes(payloadSize, 4711);
    const QString stub = dir.filePath(QStringLiteral("header"));
    const QString payload = dir.filePath(QStringLiteral("bundle"));
    QVERIFY(writeFile(stub, stubBytes));
    QVERIFY(writeFile(payload, payloadBytes));
    // append() changes the stub file itself, so the executable bit set here must still be there at
    // the end.
    QVERIFY(QFile::setPermissions(stub, QFile::permissions(stub) | QFile::ExeOwner));

    QString error;
    QCOMPARE(PayloadJoiner::append(stub, payload, &error), chunks);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    const QByteArray joined = readFile(stub);
    QCOMPARE(joined.size(), stubBytes.size() + payloadBytes.size());
    QVERIFY(joined.startsWith(stubBytes));
    QVERIFY(joined.mid(stubBytes.size()) == payloadBytes);
    QCOMPARE(readFile(payload), payloadBytes);
    QVERIFY(QFileInfo(stub).isExecutable());
}

void TestInstallerAssembly::appendFailsOnUnusableFiles_data()
{
    QTest::addColumn<bool>("payloadMissing");
    QTest::addColumn<bool>("stubIsDirectory");
    QTest::addColumn<bool>("payloadIsDirectory");

    QTest::newRow("payload missing") << true << false << false;
    // A directory cannot be read or written as a file even by root, so these rows fail for
    // whichever user runs the tests; permission bits would not stop root.
    QTest::newRow("payload unreadable (a directory)") << false << false << true;
    QTest::newRow("stub unwritable (a directory)") << false << true << false;
}

void TestInstallerAssembly::appendFailsOnUnusableFiles()
{
    QFETCH(bool, payloadMissing);
    QFETCH(bool, stubIsDirectory);
    QFETCH(bool, payloadIsDirectory);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stub = dir.filePath(QStringLiteral("header"));
    const QString payload = dir.filePath(QStringLiteral("bundle"));
    if (stubIsDirectory)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("header")));
    else
        QVERIFY(writeFile(stub, "stub"));
    if (payloadIsDirectory)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("bundle")));
    else if (!payloadMissing)
        QVERIFY(writeFile(payload, randomBytes(3000, 4711)));

    QString error;
    QCOMPARE(PayloadJoiner::append(stub, payload, &error), -1);
    QVERIFY(!error.isEmpty());
    // A failed append must leave the stub as it was, without part of a payload at its end.
    if (!stubIsDirectory)
        QCOMPARE(readFile(stub), QByteArray("stub"));
}

QTEST_GUILESS_MAIN(TestInstallerAssembly)
#include "tst_installerassembly.moc"
