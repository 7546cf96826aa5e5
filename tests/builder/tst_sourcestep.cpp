// What the build does with each source before the manifest is written: local files that are
// no files refused, archives summed once, directory sources packed without the build path
// inside them, file URLs read as paths.
#include "sourcestep.h"

#include <QtTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Runs SourceStep::next() and SourceStep::localPath() over tables of rows and compares what they
// return, using real entries in a temporary folder. initTestCase() creates those entries once,
// before any row is built, so the rows can name a FIFO, a socket and a symbolic link that exist.
// Qt Test then calls each function ending in _data before the test of the same name, which reads
// one row at a time with QFETCH. The metatype declaration lets an Action be stored in such a row.
Q_DECLARE_METATYPE(SourceStep::Action)

class TestSourceStep : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this slot first and skips the tests if a check in it fails, so no row is judged
    // against a half-made folder.
    void initTestCase()
    {
        QVERIFY(root.isValid());
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("folder/out/deep")));
        // The name begins with "folder" on purpose: a plain prefix comparison of the two paths
        // would take folder2 for something inside folder.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("folder2")));
        QFile archive(path("app.tar"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        QVERIFY(archive.write("tar") == 3);
        archive.close();
        // Creating a FIFO does not block; only opening it to read waits for a writer, so nothing
        // in this setup may open it.
        QCOMPARE(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
        // link/out and folder/out are now the same directory under two spellings, which the link
        // rows rely on.
        QVERIFY(QFile::link(path("folder"), path("link")));

        // A socket file stays when its descriptor is closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = QFile::encodeName(path("socket"));
        // sun_path is a small fixed array. The strict comparison leaves room for the terminating
        // zero, and qstrcpy() below checks no bounds itself, so a long temporary path has to stop
        // here.
        QVERIFY(size_t(socketPath.size()) < sizeof(address.sun_path));
        qstrcpy(address.sun_path, socketPath.constData());
        // bind() alone creates the socket file, no listen() is needed. The result is kept rather
        // than checked at once because a failing QCOMPARE returns from the function, which would
        // skip the close().
        const int bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address));
        ::close(fd);
        QCOMPARE(bound, 0);
    }

    // Values are streamed in the order of the columns, so a new column needs a value at the same
    // place in every row. The first seven are input for next(), the last four the expected step.
    void next_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("pathField");
        QTest::addColumn<QByteArray>("checksum");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("summed");
        QTest::addColumn<QString>("buildPath");
        QTest::addColumn<SourceStep::Action>("action");
        QTest::addColumn<QString>("stepPath");
        QTest::addColumn<QStringList>("excluded");
        // A fragment the reason must contain; empty means that the step must give no reason at
        // all.
        QTest::addColumn<QString>("reason");

        // Never created by the setup, so the rows using it also show that a build path need not
        // exist yet.
        const QString build = path("build");
        const QString archive = path("app.tar");
        const QString pipe = path("pipe");
        const QString folder = path("folder");
        const QString fileUrl = QStringLiteral("file://");
        const QString noSha;
        // Typed, because a bare "" is streamed as a QString and would not match the QByteArray
        // column.
        const QByteArray noSum;
        const QStringList none;
        const QString noReason;

        QTest::newRow("local archive is summed")
            << "archive" << fileUrl + archive << "" << noSum << noSha << false << build
            << SourceStep::Sum << archive << none << noReason;
        QTest::newRow("archive as a plain path is summed")
            << "archive" << archive << "" << noSum << noSha << false << build << SourceStep::Sum
            << archive << none << noReason;
        QTest::newRow("the user's checksum stands")
            << "archive" << archive << "" << QByteArray("\x01\x02") << noSha << false << build
            << SourceStep::Ready << "" << none << noReason;
        QTest::newRow("the user's SHA-256 stands")
            << "archive" << archive << "" << noSum << QString(64, QLatin1Char('a')) << false
            << build << SourceStep::Ready << "" << none << noReason;
        // The same input as the plain path row except for the flag, which alone turns Sum into
        // Ready.
        QTest::newRow("summed once only") << "archive" << archive << "" << noSum << noSha << true
                                          << build << SourceStep::Ready << "" << none << noReason;
        // The worker cannot read a download: it gets no checksum, and is not tried again.
        QTest::newRow("download archive tried once")
            << "archive"
            << "https://example.org/app.tar"
            << "" << noSum << noSha << false << build << SourceStep::Sum
            << "https://example.org/app.tar" << none << noReason;
        QTest::newRow("file source is never summed")
            << "file" << archive << "" << noSum << noSha << false << build << SourceStep::Ready
            << "" << none << noReason;

        // Checked before the sum: reading a FIFO would wait for a writer forever.
        QTest::newRow("archive is a FIFO")
            << "archive" << fileUrl + pipe << "" << noSum << noSha << false << build
            << SourceStep::RefuseNotAFile << pipe << none << pipe + " is a FIFO (named pipe)";
        QTest::newRow("summed archive is still checked")
            << "archive" << pipe << "" << noSum << noSha << true << build
            << SourceStep::RefuseNotAFile << pipe << none << pipe + " is a FIFO";
        QTest::newRow("file source is a device")
            << "file"
            << "/dev/null"
            << "" << noSum << noSha << false << build << SourceStep::RefuseNotAFile << "/dev/null"
            << none << "/dev/null is a device";
        QTest::newRow("patch source is a folder")
            << "patch" << folder << "" << noSum << noSha << false << build
            << SourceStep::RefuseNotAFile << folder << none << folder + " is a folder";
        QTest::newRow("file source is a socket")
            << "file" << path("socket") << "" << noSum << noSha << false << build
            << SourceStep::RefuseNotAFile << path("socket") << none << "is a socket, not a file";
        // The url is a good archive here, so the refusal and the reported path must come from the
        // path field.
        QTest::newRow("the path field is checked too")
            << "file" << archive << pipe << noSum << noSha << false << build
            << SourceStep::RefuseNotAFile << pipe << none << pipe + " is a FIFO";
        // flatpak-builder names a missing file itself.
        QTest::newRow("missing file is left to the builder")
            << "file" << path("missing") << "" << noSum << noSha << false << build
            << SourceStep::Ready << "" << none << noReason;
        // Both fields name the FIFO, yet the step is Ready: the file check depends on the type.
        QTest::newRow("other kinds are not files")
            << "git" << pipe << pipe << noSum << noSha << false << build << SourceStep::Ready << ""
            << none << noReason;

        QTest::newRow("directory packed whole")
            << "custom_directory" << fileUrl + folder << "" << noSum << noSha << false << build
            << SourceStep::Pack << folder << none << noReason;
        // Exclusions are written relative to the packed folder with a leading "./", so folder/out
        // becomes "./out".
        QTest::newRow("build path inside is left out")
            << "custom_directory" << fileUrl + folder << "" << noSum << noSha << false
            << folder + "/out" << SourceStep::Pack << folder << QStringList { "./out" } << noReason;
        // Only the build path itself is left out; its parent, out, is still packed.
        QTest::newRow("build path deep inside")
            << "custom_directory" << folder << "" << noSum << noSha << false << folder + "/out/deep"
            << SourceStep::Pack << folder << QStringList { "./out/deep" } << noReason;
        QTest::newRow("build path through a link into the folder")
            << "custom_directory" << folder << "" << noSum << noSha << false
            << path("link") + "/out" << SourceStep::Pack << folder << QStringList { "./out" }
            << noReason;
        // Links are followed for the comparison only: the step keeps the path as the source gave
        // it, link and not folder.
        QTest::newRow("folder through a link, build path inside")
            << "custom_directory" << path("link") << "" << noSum << noSha << false
            << folder + "/out" << SourceStep::Pack << path("link") << QStringList { "./out" }
            << noReason;
        QTest::newRow("a folder of a longer name is not inside")
            << "custom_directory" << folder << "" << noSum << noSha << false << path("folder2")
            << SourceStep::Pack << folder << none << noReason;
        // The trailing slash makes the two strings differ although they name one directory.
        QTest::newRow("build path is the folder")
            << "custom_directory" << folder << "" << noSum << noSha << false << folder + "/"
            << SourceStep::RefusePackedIntoItself << folder << none
            << "the build path is the directory source " + folder + " itself";
        QTest::newRow("build path is the folder through a link")
            << "custom_directory" << folder << "" << noSum << noSha << false << path("link")
            << SourceStep::RefusePackedIntoItself << folder << none << "packed into its own source";
    }

    void next()
    {
        QFETCH(QString, type);
        QFETCH(QString, url);
        QFETCH(QString, pathField);
        QFETCH(QByteArray, checksum);
        QFETCH(QString, sha256);
        QFETCH(bool, summed);
        QFETCH(QString, buildPath);
        QFETCH(SourceStep::Action, action);
        QFETCH(QString, stepPath);
        QFETCH(QStringList, excluded);
        QFETCH(QString, reason);

        AppSource source;
        source.type = type;
        source.url = url;
        source.path = pathField;
        source.checksum = checksum;
        source.sha256 = sha256;
        const SourceStep step = SourceStep::next(source, buildPath, summed);
        QCOMPARE(step.action, action);
        QCOMPARE(step.path, stepPath);
        QCOMPARE(step.excluded, excluded);
        // Every string contains the empty string, so contains() would pass whatever the reason
        // was; the empty case needs its own check.
        if (reason.isEmpty())
            QVERIFY2(step.reason.isEmpty(), qPrintable(step.reason));
        else
            QVERIFY2(step.reason.contains(reason), qPrintable(step.reason));
    }

    void localPath_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("path");

        QTest::newRow("file URL") << "file:///home/u/app.tar"
                                  << "/home/u/app.tar";
        QTest::newRow("plain path") << "/home/u/app.tar"
                                    << "/home/u/app.tar";
        // Only the scheme is taken off: a folder named "file:" is part of the path.
        QTest::newRow("file: further on") << "file:///home/u/file://app.tar"
                                          << "/home/u/file://app.tar";
        QTest::newRow("plain path with file: in it") << "/home/u/file://app.tar"
                                                     << "/home/u/file://app.tar";
        // Other schemes come back unchanged, which is why the download row above expects the whole
        // URL as the step's path.
        QTest::newRow("download") << "https://example.org/app.tar"
                                  << "https://example.org/app.tar";
    }

    void localPath()
    {
        QFETCH(QString, location);
        QFETCH(QString, path);
        QCOMPARE(SourceStep::localPath(location), path);
    }

private:
    // Only joins the name to the folder and does not look at the disk, so it serves for missing
    // entries too.
    QString path(const QString &name) const { return root.filePath(name); }

    // Lives as long as the test object, so the entries outlast all rows; its destructor then
    // removes the folder with its content.
    QTemporaryDir root;
};

QTEST_GUILESS_MAIN(TestSourceStep)
#include "tst_sourcestep.moc"
