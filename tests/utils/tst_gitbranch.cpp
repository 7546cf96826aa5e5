#include "gitbranch.h"

#include <QProcess>
#include <QtTest>

class tst_GitBranch : public QObject {
    Q_OBJECT

private slots:
    void checkedOutBranch_data();
    void checkedOutBranch();
    void noRepository();
    void detachedHead();
    void headFileWhenGitIsMissing();
    void headFileOfLinkedWorkTree();

private:
    static bool git(const QString &dir, const QStringList &args);
};

bool tst_GitBranch::git(const QString &dir, const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProgram(QStringLiteral("git"));
    process.setArguments(QStringList { QStringLiteral("-c"), QStringLiteral("user.name=Test"),
                             QStringLiteral("-c"), QStringLiteral("user.email=test@example.org") }
        + args);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForFinished(60000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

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
    QVERIFY(git(dir.path(),
        { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), branch }));
    // An unborn branch is still the checked-out one.
    QCOMPARE(gitCheckedOutBranch(dir.path()), branch);

    QVERIFY(git(dir.path(),
        { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
            QStringLiteral("-m"), QStringLiteral("first") }));
    QVERIFY(git(dir.path(),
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
    QVERIFY(git(dir.path(),
        { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
            QStringLiteral("main") }));
    QVERIFY(git(dir.path(),
        { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
            QStringLiteral("-m"), QStringLiteral("first") }));
    QVERIFY(git(dir.path(),
        { QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach") }));
    QCOMPARE(gitCheckedOutBranch(dir.path()), QString());
}

void tst_GitBranch::headFileWhenGitIsMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(git(dir.path(),
        { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"),
            QStringLiteral("trunk") }));

    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", dir.path().toUtf8() + "/no-such-dir");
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
    QFile head(dir.path() + QStringLiteral("/store/wt/HEAD"));
    QVERIFY(head.open(QIODevice::WriteOnly));
    head.write("ref: refs/heads/release-2\n");
    head.close();
    QFile link(dir.path() + QStringLiteral("/work/.git"));
    QVERIFY(link.open(QIODevice::WriteOnly));
    link.write("gitdir: ../store/wt\n");
    link.close();
    QCOMPARE(
        gitCheckedOutBranch(dir.path() + QStringLiteral("/work")), QStringLiteral("release-2"));
}

QTEST_GUILESS_MAIN(tst_GitBranch)
#include "tst_gitbranch.moc"
