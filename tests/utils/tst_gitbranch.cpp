#include "faketool.h"
#include "gitbranch.h"
#include "testfiles.h"
#include "testgit.h"

#include <QtTest>

class tst_GitBranch : public QObject {
    Q_OBJECT

private slots:
    void checkedOutBranch_data();
    void checkedOutBranch();
    void noRepository();
    void detachedHead();
    void headFileWhenGitFails_data();
    void headFileWhenGitFails();
    void headFileOfLinkedWorkTree();
};

namespace {

// A new repository in dir whose unborn branch is branch.
bool initRepository(const QString &dir, const QString &branch)
{
    return runGit(
        dir, { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), branch });
}

bool commitEmpty(const QString &dir)
{
    return runGit(dir,
        { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
            QStringLiteral("-m"), QStringLiteral("first") });
}

} // namespace

void tst_GitBranch::checkedOutBranch_data()
{
    QTest::addColumn<QString>("branch");
    QTest::newRow("main") << "main";
    QTest::newRow("master") << "master";
    QTest::newRow("slash in name") << "feature/new-pages";
}

void tst_GitBranch::checkedOutBranch()
{
    QFETCH(QString, branch);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(initRepository(dir.path(), branch));
    // An unborn branch is still the checked-out one.
    QCOMPARE(gitCheckedOutBranch(dir.path()), branch);

    QVERIFY(commitEmpty(dir.path()));
    QVERIFY(runGit(dir.path(),
        { QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
            QStringLiteral("other") }));
    QCOMPARE(gitCheckedOutBranch(dir.path()), QStringLiteral("other"));
}

void tst_GitBranch::noRepository()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(gitCheckedOutBranch(dir.path()), QString());
    QCOMPARE(gitCheckedOutBranch(dir.path() + QStringLiteral("/missing")), QString());
    QCOMPARE(gitCheckedOutBranch(QString()), QString());
}

void tst_GitBranch::detachedHead()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(initRepository(dir.path(), QStringLiteral("main")));
    QVERIFY(commitEmpty(dir.path()));
    QVERIFY(runGit(dir.path(),
        { QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach") }));
    QCOMPARE(gitCheckedOutBranch(dir.path()), QString());
}

void tst_GitBranch::headFileWhenGitFails_data()
{
    QTest::addColumn<QString>("git"); // "missing", or "hanging": a git that never ends
    QTest::newRow("git missing") << "missing";
    QTest::newRow("git hangs") << "hanging";
}

void tst_GitBranch::headFileWhenGitFails()
{
    QFETCH(QString, git);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(initRepository(dir.path(), QStringLiteral("trunk")));
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    if (git == QLatin1String("hanging"))
        FakeTool::install(tools.path(), QStringLiteral("git"), { { "sleep-ms", "600000" } });

    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8());
    const QString branch = gitCheckedOutBranch(dir.path());
    qputenv("PATH", savedPath);
    QCOMPARE(branch, QStringLiteral("trunk"));
}

void tst_GitBranch::headFileOfLinkedWorkTree()
{
    // ".git" as a file naming the git directory, as in linked work trees and submodules;
    // git does not accept this half-made repository, so only the file tells the branch.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("store/wt")));
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("work")));
    QVERIFY(
        writeFile(dir.path() + QStringLiteral("/store/wt/HEAD"), "ref: refs/heads/release-2\n"));
    QVERIFY(writeFile(dir.path() + QStringLiteral("/work/.git"), "gitdir: ../store/wt\n"));
    QCOMPARE(
        gitCheckedOutBranch(dir.path() + QStringLiteral("/work")), QStringLiteral("release-2"));
}

QTEST_GUILESS_MAIN(tst_GitBranch)
#include "tst_gitbranch.moc"
