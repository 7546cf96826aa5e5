/*
 * Builds one small tree with two symbolic links in a temporary folder, then asks
 * isWithinDirectory() and realPath() about paths in it. Rows hold paths relative to that tree, and
 * the test functions prepend root to make them absolute. initTestCase() has to succeed first,
 * since Qt Test skips the test functions when it fails. The rows share the tree and only read it,
 * so their order does not matter.
 */
#include "pathrules.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QtTest>

// Where a path lies: inside a folder component by component, not by a shared prefix, not
// through "..", and, after realPath(), by where links really lead.
class tst_PathRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void isWithinDirectory_data();
    void isWithinDirectory();
    void realPath_data();
    void realPath();

private:
    QTemporaryDir tree;
    QString root;
};

void tst_PathRules::initTestCase()
{
    QVERIFY(tree.isValid());
    // The temporary folder may itself be reached through a link. realPath() resolves that too, so
    // the expected paths, built from root, match only if root is canonical already.
    root = QFileInfo(tree.path()).canonicalFilePath();
    // proj/ holds the project; linked → proj/sub; proj/out → elsewhere/ leaves the tree.
    QVERIFY(writeTree(
        root, { { "proj/sub/a.pro", "SOURCES += a.cpp\n" }, { "elsewhere/secret", "key\n" } }));
    // QFile::link() takes the target first and the name of the new link second.
    QVERIFY(QFile::link(root + "/proj/sub", root + "/linked"));
    QVERIFY(QFile::link(root + "/elsewhere", root + "/proj/out"));
}

void tst_PathRules::isWithinDirectory_data()
{
    QTest::addColumn<QString>("file"); // relative to the tree
    QTest::addColumn<QString>("dir");
    QTest::addColumn<bool>("resolveLinks"); // both through realPath() first
    QTest::addColumn<bool>("within");

    QTest::newRow("file below") << "proj/sub/a.pro"
                                << "proj" << false << true;
    // Within is strict: a folder does not lie inside itself.
    QTest::newRow("the folder itself") << "proj"
                                       << "proj" << false << false;
    // The text "proj/sub/a.pro" starts with "pro", but the next character is "j" and not a slash,
    // so no component matches.
    QTest::newRow("shared prefix only") << "proj/sub/a.pro"
                                        << "pro" << false << false;
    QTest::newRow("trailing slash on the folder") << "proj/sub/a.pro"
                                                  << "proj/" << false << true;
    QTest::newRow("dot-dot out of the folder") << "proj/../elsewhere/secret"
                                               << "proj" << false << false;
    QTest::newRow("dot-dot staying inside") << "proj/sub/../sub/a.pro"
                                            << "proj/sub" << false << true;
    QTest::newRow("folder below the file") << "proj"
                                           << "proj/sub" << false << false;
    QTest::newRow("link into the folder, as written") << "linked/a.pro"
                                                      << "proj" << false << false;
    QTest::newRow("link into the folder, resolved") << "linked/a.pro"
                                                    << "proj" << true << true;
    QTest::newRow("link out of the folder, as written") << "proj/out/secret"
                                                        << "proj" << false << true;
    QTest::newRow("link out of the folder, resolved") << "proj/out/secret"
                                                      << "proj" << true << false;
    // A missing file has no canonical path, yet the answer must still be true for one about to be
    // created.
    QTest::newRow("missing file below, resolved") << "proj/sub/new.pro"
                                                  << "proj" << true << true;
}

void tst_PathRules::isWithinDirectory()
{
    QFETCH(QString, file);
    QFETCH(QString, dir);
    QFETCH(bool, resolveLinks);
    QFETCH(bool, within);

    const QString filePath = root + QLatin1Char('/') + file;
    const QString dirPath = root + QLatin1Char('/') + dir;
    // The leading :: is needed because the test slots have the same names and would hide the free
    // functions here.
    if (resolveLinks)
        QCOMPARE(::isWithinDirectory(::realPath(filePath), ::realPath(dirPath)), within);
    else
        QCOMPARE(::isWithinDirectory(filePath, dirPath), within);
}

void tst_PathRules::realPath_data()
{
    QTest::addColumn<QString>("path"); // relative to the tree
    QTest::addColumn<QString>("real");

    QTest::newRow("plain file") << "proj/sub/a.pro"
                                << "proj/sub/a.pro";
    QTest::newRow("through a link") << "linked/a.pro"
                                    << "proj/sub/a.pro";
    QTest::newRow("link out of the tree") << "proj/out/secret"
                                          << "elsewhere/secret";
    // Cleaning works on the text: "linked/.." cancels out and leaves proj/new.pro. Following the
    // link first would give proj/proj/new.pro, as linked leads to proj/sub.
    QTest::newRow("missing: cleaned, links left") << "linked/../proj/./new.pro"
                                                  << "proj/new.pro";
}

void tst_PathRules::realPath()
{
    QFETCH(QString, path);
    QFETCH(QString, real);
    QCOMPARE(::realPath(root + QLatin1Char('/') + path), root + QLatin1Char('/') + real);
}

QTEST_GUILESS_MAIN(tst_PathRules)
#include "tst_pathrules.moc"
