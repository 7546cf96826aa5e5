// The names a settings file or the wizard hands to flatpak-builder, which joins them to
// folders of its own: which stay inside those folders and which lead out.
#include "filenamerules.h"

#include <QtTest>

namespace {

using Rule = QString (*)(const QString &);

} // namespace

// Lets a test table hold a function pointer, so that each row can carry the rule it is meant for.
// It has to stand outside the unnamed namespace and ahead of the first use as a column.
Q_DECLARE_METATYPE(Rule)

class TestFileNameRules : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
};

// A rule returns an empty string for a name it accepts and otherwise a sentence on what is wrong.
// The three differ in strictness: plain names allow neither a slash nor a leading dot, script
// names allow the dot, and destinations allow folders too.
void TestFileNameRules::names_data()
{
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // a part of the sentence; empty: accepted

    const Rule plain = &FileNameRules::plainNameProblem;
    const Rule script = &FileNameRules::scriptNameProblem;
    const Rule dest = &FileNameRules::destProblem;
    const QString slash = QStringLiteral("cannot contain \"/\"");

    QTest::newRow("plain: none") << plain << ""
                                 << "";
    QTest::newRow("plain: desktop file") << plain << "org.example.Demo.desktop"
                                         << "";
    // Two dots within a name do not lead to the parent folder, so they are accepted.
    QTest::newRow("plain: dots inside") << plain << "demo..desktop"
                                        << "";
    QTest::newRow("plain: up the tree") << plain << "../../precious.desktop" << slash;
    QTest::newRow("plain: absolute") << plain << "/etc/passwd" << slash;
    QTest::newRow("plain: in a folder") << plain << "icons/demo" << slash;
    QTest::newRow("plain: parent") << plain << ".."
                                   << "cannot start with \".\"";
    QTest::newRow("plain: hidden") << plain << ".demo.desktop"
                                   << "cannot start with \".\"";

    QTest::newRow("script: none") << script << ""
                                  << "";
    QTest::newRow("script: name") << script << "configure"
                                  << "";
    // Unlike a plain name, a script may be hidden; only the names "." and ".." themselves are
    // refused.
    QTest::newRow("script: hidden") << script << ".build-hook"
                                    << "";
    QTest::newRow("script: up the tree") << script << "../run.sh" << slash;
    QTest::newRow("script: absolute") << script << "/tmp/run.sh" << slash;
    QTest::newRow("script: parent") << script << ".."
                                    << "cannot be \".\" or \"..\"";
    QTest::newRow("script: this folder") << script << "."
                                         << "cannot be \".\" or \"..\"";

    QTest::newRow("dest: top") << dest << ""
                               << "";
    QTest::newRow("dest: folder") << dest << "third-party/lib"
                                  << "";
    // The parts are "..data" and "v1..2", and neither is exactly "..". A mere search for two dots
    // in the text would refuse this name.
    QTest::newRow("dest: dots in a name") << dest << "..data/v1..2"
                                          << "";
    QTest::newRow("dest: parent") << dest << ".."
                                  << "cannot contain \"..\"";
    // Goes down one folder and up two, so it would end outside.
    QTest::newRow("dest: back out") << dest << "sub/../../x"
                                    << "cannot contain \"..\"";
    // This would lead back to the top and not out of it, yet a ".." part is refused wherever it
    // stands.
    QTest::newRow("dest: trailing parent") << dest << "sub/.."
                                           << "cannot contain \"..\"";
    QTest::newRow("dest: absolute") << dest << "/etc"
                                    << "not start with \"/\"";
}

void TestFileNameRules::names()
{
    QFETCH(Rule, rule);
    QFETCH(QString, name);
    QFETCH(QString, problem);
    const QString said = rule(name);
    // The empty case needs its own branch, because every string contains the empty string and
    // contains() would let any complaint pass.
    if (problem.isEmpty())
        QVERIFY2(said.isEmpty(), qPrintable(said));
    else
        QVERIFY2(said.contains(problem), qPrintable(said));
}

QTEST_GUILESS_MAIN(TestFileNameRules)
#include "tst_filenamerules.moc"
