#include "gitworktree.h"
#include "testfiles.h"
#include "testgit.h"

#include <QtTest>

// The work tree a project folder belongs to, and whether it holds work not committed.
class tst_GitWorkTree : public QObject {
    Q_OBJECT

private slots:
    void topLevel_data();
    void topLevel();
    void changes_data();
    void changes();
    void noGit();
    void publishedState_data();
    void publishedState();
};

namespace {

// A repository in dir with src/app/app.pro committed and build output ignored.
bool makeRepository(const QString &dir)
{
    return QDir(dir).mkpath(QStringLiteral("src/app"))
        && writeFile(dir + QStringLiteral("/src/app/app.pro"), "TARGET = app\n")
        && writeFile(dir + QStringLiteral("/.gitignore"), "*.o\n") && gitInitAndCommitAll(dir);
}

} // namespace

void tst_GitWorkTree::topLevel_data()
{
    QTest::addColumn<QString>("folder"); // relative to the repository
    QTest::newRow("top level") << "";
    QTest::newRow("subfolder") << "src/app";
}

void tst_GitWorkTree::topLevel()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A blank in the path and a repository below the temporary folder.
    const QString repo = dir.filePath(QStringLiteral("my repo"));
    QVERIFY(QDir().mkpath(repo));
    QVERIFY(makeRepository(repo));
    QCOMPARE(GitWorkTree::topLevel(repo + QLatin1Char('/') + folder),
        QFileInfo(repo).canonicalFilePath());
}

void tst_GitWorkTree::changes_data()
{
    QTest::addColumn<QString>("file"); // written after the commit; empty: nothing
    QTest::addColumn<int>("changes");

    QTest::newRow("clean") << "" << int(GitWorkTree::Clean);
    QTest::newRow("modified") << "src/app/app.pro" << int(GitWorkTree::Uncommitted);
    QTest::newRow("untracked") << "src/app/main.cpp" << int(GitWorkTree::Uncommitted);
    QTest::newRow("ignored") << "src/app/main.o" << int(GitWorkTree::Clean);
}

void tst_GitWorkTree::changes()
{
    QFETCH(QString, file);
    QFETCH(int, changes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(makeRepository(dir.path()));
    if (!file.isEmpty())
        QVERIFY(writeFile(dir.filePath(file), "changed\n"));
    // Asked from the project's subfolder, the answer is the whole work tree's.
    QCOMPARE(int(GitWorkTree::changes(dir.filePath("src/app"))), changes);
}

void tst_GitWorkTree::noGit()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(GitWorkTree::topLevel(dir.path()), QString());
    QCOMPARE(GitWorkTree::changes(dir.path()), GitWorkTree::Unknown);
    QCOMPARE(GitWorkTree::topLevel(dir.filePath("missing")), QString());
    QCOMPARE(GitWorkTree::topLevel(QString()), QString());

    // A work tree, but no git program: no answer rather than a wrong one.
    QVERIFY(makeRepository(dir.path()));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + "/no-such-dir");
    const QString top = GitWorkTree::topLevel(dir.path());
    const GitWorkTree::Changes changes = GitWorkTree::changes(dir.path());
    qputenv("PATH", savedPath);
    QCOMPARE(top, QString());
    QCOMPARE(changes, GitWorkTree::Unknown);
}

// What an export of the project reads: the origin's URL, the commit a branch names, its
// tags and date, and whether the origin has it.
void tst_GitWorkTree::publishedState_data()
{
    QTest::addColumn<bool>("withOrigin");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<QString>("tag"); // made at the commit; empty: none
    QTest::addColumn<QString>("rev"); // what commitOf() is asked

    QTest::newRow("pushed, tagged") << true << true << "v1.2"
                                    << "main";
    QTest::newRow("not pushed") << true << false << ""
                                << "main";
    QTest::newRow("no origin") << false << false << ""
                               << "HEAD";
    // A revision that looks like an option stays a revision: no commit, no error.
    QTest::newRow("option as revision") << true << true << ""
                                        << "--all";
}

void tst_GitWorkTree::publishedState()
{
    QFETCH(bool, withOrigin);
    QFETCH(bool, pushed);
    QFETCH(QString, tag);
    QFETCH(QString, rev);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString bare = dir.filePath(QStringLiteral("origin.git"));
    QVERIFY(QDir().mkpath(work));
    QVERIFY(makeRepository(work));
    if (!tag.isEmpty())
        QVERIFY(runGit(work, { QStringLiteral("tag"), tag }));
    if (withOrigin) {
        QVERIFY(runGit(dir.path(),
            { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), bare }));
        QVERIFY(runGit(work,
            { QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"),
                QStringLiteral("file://") + bare }));
        if (pushed)
            QVERIFY(runGit(work,
                { QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
                    QStringLiteral("main") }));
    }

    QCOMPARE(GitWorkTree::remoteUrl(work, QStringLiteral("origin")),
        withOrigin ? QStringLiteral("file://") + bare : QString());
    const QString commit = GitWorkTree::commitOf(work, rev);
    if (rev.startsWith(QLatin1Char('-'))) {
        QCOMPARE(commit, QString());
        return;
    }
    QCOMPARE(commit.size(), 40);
    QCOMPARE(GitWorkTree::commitOf(work, commit), commit);
    QCOMPARE(
        GitWorkTree::tagsAt(work, commit), tag.isEmpty() ? QStringList() : QStringList { tag });
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"))
                 .match(GitWorkTree::commitDate(work, commit))
                 .hasMatch(),
        qPrintable(GitWorkTree::commitDate(work, commit)));
    QCOMPARE(GitWorkTree::remoteHasCommit(work, QStringLiteral("origin"), commit), pushed);
}

QTEST_GUILESS_MAIN(tst_GitWorkTree)
#include "tst_gitworktree.moc"
