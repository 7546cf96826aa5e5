// The build log's buffer: what it keeps, what it writes, the marker for dropped output, its
// memory limit, and what waits for the next write when the log file does not take it.
#include "logbuffer.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Where the first write goes, inside the test's folder: the log file itself or a place that
// does not take it.
using LogTarget = std::function<QString(const QString &logFile)>;

QByteArray marker(int dropped)
{
    return "\n[crateforge: " + QByteArray::number(dropped)
        + " bytes of the tools' output were dropped here: the log could not be written]\n";
}

} // namespace

Q_DECLARE_METATYPE(LogTarget)

class TestLogBuffer : public QObject {
    Q_OBJECT

private slots:
    void writesWhatItKeeps_data();
    void writesWhatItKeeps();
    void clearStartsAnew();
};

void TestLogBuffer::writesWhatItKeeps_data()
{
    QTest::addColumn<qint64>("memoryLimit");
    QTest::addColumn<QByteArrayList>("chunks"); // kept in this order before the first write
    QTest::addColumn<LogTarget>("target");
    QTest::addColumn<bool>("append"); // of the first write; the log holds "old\n" before it
    QTest::addColumn<qint64>("written"); // by the first write
    QTest::addColumn<qint64>("kept"); // after the first write
    QTest::addColumn<QByteArray>("log"); // after a second write, appended to the log file
    QTest::addColumn<bool>("incomplete"); // after the second write

    const LogTarget logFile = [](const QString &file) { return file; };
    const LogTarget missingFolder
        = [](const QString &file) { return QFileInfo(file).path() + "/gone/build_log.txt"; };
    const LogTarget fullDisk = [](const QString &) { return QStringLiteral("/dev/full"); };
    const QByteArrayList chunks { "abc", "def" };

    QTest::newRow("written whole in place of the earlier log")
        << qint64(16) << chunks << logFile << false << qint64(6) << qint64(0)
        << QByteArray("abcdef") << false;
    QTest::newRow("appended to the earlier log")
        << qint64(16) << chunks << logFile << true << qint64(6) << qint64(0)
        << QByteArray("old\nabcdef") << false;
    QTest::newRow("oldest bytes dropped beyond the limit, marked where they were")
        << qint64(4) << chunks << logFile << false << qint64(marker(2).size() + 4) << qint64(0)
        << marker(2) + "cdef" << true;
    QTest::newRow("log cannot be opened: kept for the next write")
        << qint64(16) << chunks << missingFolder << true << qint64(-1) << qint64(6)
        << QByteArray("old\nabcdef") << false;
    QTest::newRow("disk full: kept for the next write")
        << qint64(16) << chunks << fullDisk << true << qint64(0) << qint64(6)
        << QByteArray("old\nabcdef") << false;
    QTest::newRow("dropped while the log cannot be written: the marker comes first")
        << qint64(4) << chunks << missingFolder << true << qint64(-1) << qint64(4)
        << "old\n" + marker(2) + "cdef" << true;
    QTest::newRow("nothing kept: nothing written")
        << qint64(16) << QByteArrayList() << logFile << true << qint64(0) << qint64(0)
        << QByteArray("old\n") << false;
}

void TestLogBuffer::writesWhatItKeeps()
{
    QFETCH(qint64, memoryLimit);
    QFETCH(QByteArrayList, chunks);
    QFETCH(LogTarget, target);
    QFETCH(bool, append);
    QFETCH(qint64, written);
    QFETCH(qint64, kept);
    QFETCH(QByteArray, log);
    QFETCH(bool, incomplete);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString file = tmp.filePath("build_log.txt");
    QVERIFY(writeFile(file, "old\n"));

    LogBuffer buffer(memoryLimit);
    for (const QByteArray &chunk : qAsConst(chunks))
        buffer.keep(chunk);
    QCOMPARE(buffer.writeTo(target(file), append), written);
    QCOMPARE(buffer.size(), kept);
    QCOMPARE(buffer.isWritten(), kept == 0);
    QCOMPARE(buffer.incomplete(), kept > 0 || incomplete);

    buffer.writeTo(file, true);
    QCOMPARE(readFile(file), log);
    QCOMPARE(buffer.size(), qint64(0));
    QVERIFY(buffer.isWritten());
    QCOMPARE(buffer.incomplete(), incomplete);
}

void TestLogBuffer::clearStartsAnew()
{
    // A new build's log: what an earlier build kept or dropped is forgotten.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    LogBuffer buffer(4);
    buffer.keep("abcdef");
    QVERIFY(buffer.incomplete());
    buffer.clear();
    QCOMPARE(buffer.size(), qint64(0));
    QVERIFY(buffer.isWritten());
    QVERIFY(!buffer.incomplete());
    buffer.keep("xy");
    QCOMPARE(buffer.writeTo(tmp.filePath("build_log.txt"), false), qint64(2));
    QCOMPARE(readFile(tmp.filePath("build_log.txt")), QByteArray("xy"));
}

QTEST_GUILESS_MAIN(TestLogBuffer)
#include "tst_logbuffer.moc"
