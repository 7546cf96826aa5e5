// File checksums (SHA-256, which archive sources and the bundle are checked by, and MD5 and
// SHA-1), read in 1 MiB chunks.
#include "filechecksum.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "runasnobody.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Fills a buffer from a xorshift generator with a fixed start value, so each run gets the same
// bytes. The low byte of each state is kept, which leaves no simple repeat from one chunk to the
// next: a chunk that is skipped, read twice or put out of order changes the digest.
QByteArray patterned(int size)
{
    QByteArray data(size, Qt::Uninitialized);
    // The start value must not be zero, because shifts and XORs turn zero into zero and the data
    // would be nothing but zero bytes.
    quint32 x = 2463534242u;
    for (int i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = char(x & 0xff);
    }
    return data;
}

// Equal to the size of one read, so the sizes built from it below land just before, on and just
// after a chunk's end.
const int MiB = 1048576;

} // namespace

// Most tests write a file, hash it with fileChecksum() for raw bytes and fileChecksumHex() for
// text, and compare with fixed digests or with QCryptographicHash. A result that is empty is the
// sign of failure throughout, so the tests for unreadable entries look for emptiness and those for
// readable files look for a full digest.
class TestFileChecksum : public QObject {
    Q_OBJECT

private:
    // One object serves the whole run, so files made by one test are still there in the next. Each
    // test keeps to file names of its own, and names that stand for a missing file must not be
    // created anywhere else.
    QTemporaryDir tmp;

private slots:
    // Qt Test runs this first and skips the other tests when it fails, so they need not check the
    // folder again.
    void initTestCase() { QVERIFY(tmp.isValid()); }

    void typeNumbersMatchQt()
    {
        // The tests below pass the types as plain 1, 2 and 4 and cast them to Qt's enum, which
        // holds only while both enums agree. The literal values are checked as well, so that a
        // change made to both enums at once is still noticed.
        QCOMPARE(int(Md5), int(QCryptographicHash::Md5));
        QCOMPARE(int(Sha1), int(QCryptographicHash::Sha1));
        QCOMPARE(int(Sha256), int(QCryptographicHash::Sha256));
        QCOMPARE(int(Md5), 1);
        QCOMPARE(int(Sha1), 2);
        QCOMPARE(int(Sha256), 4);
    }

    void knownDigests_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("hex");
        QTest::newRow("md5 empty") << QByteArray() << 1 << "d41d8cd98f00b204e9800998ecf8427e";
        QTest::newRow("sha1 empty")
            << QByteArray() << 2 << "da39a3ee5e6b4b0d3255bfef95601890afd80709";
        QTest::newRow("sha256 empty")
            << QByteArray() << 4
            << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
        QTest::newRow("md5 abc") << QByteArray("abc") << 1 << "900150983cd24fb0d6963f7d28e17f72";
        QTest::newRow("sha1 abc") << QByteArray("abc") << 2
                                  << "a9993e364706816aba3e25717850c26c9cd0d89d";
        QTest::newRow("sha256 abc") << QByteArray(
            "abc") << 4 << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    }

    void knownDigests()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, type);
        QFETCH(QString, hex);
        const QString path = tmp.filePath(QStringLiteral("known"));
        QVERIFY(writeFile(path, content));
        const QByteArray raw = fileChecksum(path, type);
        // Two hex digits make one byte, so the 32 digits of an MD5 row call for 16 raw bytes.
        QCOMPARE(raw.size(), hex.size() / 2);
        QCOMPARE(raw, QByteArray::fromHex(hex.toLatin1()));
        QCOMPARE(fileChecksumHex(path, type), hex);
    }

    void emptyFileIsNotEmptyResult()
    {
        const QString path = tmp.filePath(QStringLiteral("empty"));
        QVERIFY(writeFile(path, QByteArray()));
        // The digest of no input still has its full length: 16, 20 or 32 bytes. This is what tells
        // an empty file from one that could not be read.
        QCOMPARE(fileChecksum(path, Md5).size(), 16);
        QCOMPARE(fileChecksum(path, Sha1).size(), 20);
        QCOMPARE(fileChecksum(path, Sha256).size(), 32);
    }

    void chunkBoundaries_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("1 byte") << 1;
        // One byte less than a chunk gives a single short read, and exactly one chunk gives a full
        // read with nothing after it. One byte more leaves a second chunk of a single byte, and 3
        // MiB + 1 is three full chunks and that one byte.
        QTest::newRow("1 MiB - 1") << MiB - 1;
        QTest::newRow("1 MiB") << MiB;
        QTest::newRow("1 MiB + 1") << MiB + 1;
        QTest::newRow("3 MiB + 1 (four chunks)") << 3 * MiB + 1;
        QTest::newRow("4 MiB") << 4 * MiB;
    }

    void chunkBoundaries()
    {
        QFETCH(int, size);
        const QByteArray data = patterned(size);
        const QString path = tmp.filePath(QStringLiteral("chunks"));
        QVERIFY(writeFile(path, data));
        for (int type : { 1, 2, 4 }) {
            const auto algorithm = QCryptographicHash::Algorithm(type);
            QCOMPARE(fileChecksum(path, type), QCryptographicHash::hash(data, algorithm));
            QCOMPARE(fileChecksumHex(path, type),
                QString::fromLatin1(QCryptographicHash::hash(data, algorithm).toHex()));
        }
    }

    // The digest code picks its path by the processor (SHA instructions, AVX2, SSSE3 or plain
    // code) once per process; OPENSSL_ia32cap masks what it sees, so each path is forced in a
    // child process of this test and must give the digests of an independent implementation.
    void everyProcessorPath_data()
    {
        QTest::addColumn<QString>("capabilityMask");
        QTest::newRow("as the processor allows") << QString();
        // Each row takes away more than the one before it: 0x20000128 is the SHA bit 0x20000000
        // plus 0x128 for AVX2 and BMI, and the last row keeps that part and clears AVX and SSSE3
        // in the word before the colon.
        QTest::newRow("no SHA instructions") << QStringLiteral(":~0x20000000");
        QTest::newRow("no SHA, AVX2 or BMI") << QStringLiteral(":~0x20000128");
        QTest::newRow("plain code (no AVX or SSSE3 either)")
            << QStringLiteral("~0x1000020000000000:~0x20000128");
    }

    void everyProcessorPath()
    {
        QFETCH(QString, capabilityMask);
        // Three full chunks and a tail of 7 bytes, so the forced path handles long runs of blocks
        // as well as an unfinished last block.
        const QByteArray data = patterned(3 * MiB + 7);
        const QString path = tmp.filePath(QStringLiteral("paths"));
        QVERIFY(writeFile(path, data));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A mask inherited from the caller's environment would also reach the child and falsify
        // the first row, which sets none.
        env.remove(QStringLiteral("OPENSSL_ia32cap"));
        if (!capabilityMask.isEmpty())
            env.insert(QStringLiteral("OPENSSL_ia32cap"), capabilityMask);
        child.setProcessEnvironment(env);
        // Starts this same program again; main() sees the option and prints the digests in place
        // of running the tests.
        child.start(
            QCoreApplication::applicationFilePath(), { QStringLiteral("--digests-of"), path });
        QVERIFY(child.waitForFinished(60000));
        // Checked before the exit code, which means nothing after a crash, such as one caused by
        // an instruction the processor lacks.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()
            + ' ' + QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex() + ' '
            + QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
        // The order is MD5, SHA-1, SHA-256 with one space between, as main() prints them;
        // trimmed() drops the line end.
        QCOMPARE(child.readAllStandardOutput().trimmed(), expected);
    }

    void refusedTypes_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("0") << 0;
        // 3, 5, 6 and 8 are real algorithms in Qt, so a bare cast to its enum would give a digest
        // for them. They have to be refused just like the numbers out of range.
        QTest::newRow("3 (Sha224)") << 3;
        QTest::newRow("-1") << -1;
        QTest::newRow("5 (Sha384)") << 5;
        QTest::newRow("6 (Sha512)") << 6;
        QTest::newRow("8 (Sha3_256)") << 8;
        QTest::newRow("1000") << 1000;
    }

    void refusedTypes()
    {
        QFETCH(int, type);
        const QString path = tmp.filePath(QStringLiteral("refused"));
        // The file is readable, so an empty result can come only from the type.
        QVERIFY(writeFile(path, "content"));
        QVERIFY(fileChecksum(path, type).isEmpty());
        QVERIFY(fileChecksumHex(path, type).isEmpty());
    }

    void missingFile()
    {
        const QString path = tmp.filePath(QStringLiteral("no-such-file"));
        for (int type : { 1, 2, 4 }) {
            QVERIFY(fileChecksum(path, type).isEmpty());
            QVERIFY(fileChecksumHex(path, type).isEmpty());
        }
        QVERIFY(fileChecksum(QString(), Md5).isEmpty());
    }

    // Fault mended: an entry that exists but cannot be read gives an empty result,
    // not the digest of empty input.
    void directoryIsUnreadable()
    {
        const QString dir = tmp.filePath(QStringLiteral("a-directory"));
        QVERIFY(QDir().mkpath(dir));
        // Shows that the entry is there, so the empty results below are not those of a missing
        // file.
        QVERIFY(QFile::exists(dir));
        for (int type : { 1, 2, 4 }) {
            QVERIFY(fileChecksum(dir, type).isEmpty());
            QVERIFY(fileChecksumHex(dir, type).isEmpty());
        }
    }

    // A socket exists but open() fails with ENXIO, for root as well.
    void socketIsUnreadable()
    {
        const QString path = tmp.filePath(QStringLiteral("sock"));
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sun_family = AF_UNIX;
        // The path has to be shorter than the array, not equal to it, so that one of the zeros
        // from memset() remains as its end.
        QVERIFY(size_t(native.size()) < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        // bind() creates the entry in the folder, and it stays after the descriptor is closed. The
        // result is kept and compared after the close because a failing QCOMPARE returns at once
        // and would leave the descriptor open.
        const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::close(fd);
        QCOMPARE(bound, 0);
        QVERIFY(QFile::exists(path));
        QVERIFY(fileChecksum(path, Sha256).isEmpty());
        QVERIFY(fileChecksumHex(path, Sha256).isEmpty());
    }

    // Fault mended: a FIFO made the digest wait for a writer forever and /dev/zero never
    // ended; no entry other than a regular file is read.
    void nonRegularFileIsNotRead_data()
    {
        QTest::addColumn<QString>("path"); // "fifo" or a device
        QTest::newRow("FIFO without a writer") << "fifo";
        QTest::newRow("endless device") << "/dev/zero";
        // Reading this one would end at once and give the digest of empty input, so it shows that
        // the kind of entry decides, not only whether reading would end.
        QTest::newRow("empty device") << "/dev/null";
    }

    void nonRegularFileIsNotRead()
    {
        QFETCH(QString, path);
        if (path == QLatin1String("fifo")) {
            path = tmp.filePath(QStringLiteral("fifo"));
            // mkfifo() fails if the name is already taken.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        if (!QFile::exists(path))
            QSKIP("no such device here");
        for (int type : { 1, 2, 4 }) {
            QVERIFY(fileChecksum(path, type).isEmpty());
            QVERIFY(fileChecksumHex(path, type).isEmpty());
        }
    }

    // Opens, but every read fails (EIO at address 0 of the own address space).
    void readErrorGivesEmptyResult()
    {
        // The system reports this entry as a regular file, so it gets past a check of the file
        // kind and fails only at the read.
        const QString path = QStringLiteral("/proc/self/mem");
        if (!QFile::exists(path))
            QSKIP("no /proc/self/mem");
        QVERIFY(fileChecksum(path, Sha256).isEmpty());
    }

    // A file without read permission. As root the check runs in a child process under
    // the user "nobody", for whom the mode does apply.
    void noReadPermission()
    {
        // QTemporaryDir makes its folder for the owner alone. Others are given read and execute
        // rights here, since "nobody" could not otherwise reach the two files; a folder of its own
        // leaves the shared one unchanged.
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                | QFileDevice::ReadOther | QFileDevice::ExeOther));
        const QString path = dir.filePath(QStringLiteral("secret"));
        const QString open = dir.filePath(QStringLiteral("open"));
        QVERIFY(writeFile(path, "secret"));
        QVERIFY(writeFile(open, "abc"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QVERIFY(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::ReadOther));
        // Packs four answers into one byte array, the form in which runAsNobody() hands a result
        // back: whether the file exists, the raw digest's size, its hex, and after the bar the
        // neighbour's hex. With no digest the third is empty, hence "1 0 |".
        const auto probe = [path, open]() {
            return QByteArray::number(QFile::exists(path)) + ' '
                + QByteArray::number(fileChecksum(path, Sha256).size()) + ' '
                + fileChecksumHex(path, Sha1).toLatin1() + '|'
                + fileChecksumHex(open, Sha256).toLatin1();
        };
        QByteArray result;
        if (::geteuid() == 0)
            QVERIFY2(runAsNobody(probe, &result), "could not run the check as nobody");
        else
            result = probe();
        // Exists, but no digest; a readable neighbour still gives its digest.
        QCOMPARE(result,
            QByteArray("1 0 |ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    }

    void symlinkFollowed()
    {
        const QString target = tmp.filePath(QStringLiteral("target"));
        const QString link = tmp.filePath(QStringLiteral("link"));
        QVERIFY(writeFile(target, "abc"));
        QVERIFY(QFile::link(target, link));
        QCOMPARE(fileChecksumHex(link, Sha256),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        // A link can be made without its target; hashing it must then fail as for a missing file.
        QVERIFY(QFile::link(
            tmp.filePath(QStringLiteral("nowhere")), tmp.filePath(QStringLiteral("dangling"))));
        QVERIFY(fileChecksum(tmp.filePath(QStringLiteral("dangling")), Sha256).isEmpty());
    }

    void hexOfEmptyIsEmpty()
    {
        QCOMPARE(fileChecksumHex(tmp.filePath(QStringLiteral("nope")), Md5), QString());
        const QString path = tmp.filePath(QStringLiteral("hex"));
        QVERIFY(writeFile(path, patterned(1000)));
        const QString hex = fileChecksumHex(path, Md5);
        QCOMPARE(hex.size(), 32);
        // Lower case is part of the result, since knownDigests() compares the text exactly.
        QCOMPARE(hex, hex.toLower());
        QCOMPARE(fileChecksumHex(path, Sha1).size(), 40);
        QCOMPARE(fileChecksumHex(path, Sha256).size(), 64);
    }

    // A hash on another thread is ended through the flag: once it is set no digest comes
    // out; while it is clear the digest is the whole file's.
    void stopFlag()
    {
        const QString path = tmp.filePath(QStringLiteral("stoppable"));
        const QByteArray data = patterned(3 * MiB);
        QVERIFY(writeFile(path, data));
        std::atomic<bool> stop { false };
        QCOMPARE(fileChecksum(path, Sha256, &stop),
            QCryptographicHash::hash(data, QCryptographicHash::Sha256));
        stop = true;
        // The flag is set before the call, and the same file that was just hashed gives nothing. A
        // stop looks the same as a read failure, so a caller who must tell them apart has to look
        // at the flag.
        QVERIFY(fileChecksum(path, Sha256, &stop).isEmpty());
        QVERIFY(fileChecksumHex(path, Sha256, &stop).isEmpty());
    }
};

// The child mode comes before Qt Test sees the arguments, as qExec() would reject the unknown
// option. It returns 1 if the line was not written in full; an unreadable file shows only as
// missing digests in the line.
int main(int argc, char **argv)
{
    // Child mode of everyProcessorPath(): the three digests of one file, on one line.
    if (argc == 3 && qstrcmp(argv[1], "--digests-of") == 0) {
        const QString path = QFile::decodeName(argv[2]);
        const QByteArray line = fileChecksumHex(path, Md5).toLatin1() + ' '
            + fileChecksumHex(path, Sha1).toLatin1() + ' '
            + fileChecksumHex(path, Sha256).toLatin1() + '\n';
        return std::fwrite(line.constData(), 1, size_t(line.size()), stdout) == size_t(line.size())
            ? 0
            : 1;
    }
    // Needed before the tests run: everyProcessorPath() asks it for the program's own path.
    QCoreApplication app(argc, argv);
    TestFileChecksum test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filechecksum.moc"
