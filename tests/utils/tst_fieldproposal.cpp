#include "fieldproposal.h"

#include <QtTest>

// A proposal follows the project until the user edits the field: a field the user typed
// in keeps its text until emptied, a held one (loaded from a settings file) keeps even an
// empty text until released.

namespace {

// One thing that happens to a field: the program proposes a text, the user types one, or
// the field is held or released.
struct Step {
    enum Kind { Propose, Type, Hold, Release };
    Kind kind;
    QString text;
};

Step propose(const char *text)
{
    return { Step::Propose, QString::fromUtf8(text) };
}
Step type(const char *text)
{
    return { Step::Type, QString::fromUtf8(text) };
}
const Step hold { Step::Hold, QString() };
const Step release { Step::Release, QString() };

} // namespace

Q_DECLARE_METATYPE(QList<Step>)

class tst_FieldProposal : public QObject {
    Q_OBJECT

private slots:
    void follows_data();
    void follows();
};

void tst_FieldProposal::follows_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("shown"); // the field's text after the steps

    QTest::newRow("empty field takes the proposal") << QList<Step> { propose("demo") } << "demo";
    QTest::newRow("proposal follows the project")
        << QList<Step> { propose("demo"), propose("other") } << "other";
    QTest::newRow("typed text stays")
        << QList<Step> { propose("demo"), type("mine"), propose("other") } << "mine";
    QTest::newRow("typed before any proposal stays")
        << QList<Step> { type("mine"), propose("demo") } << "mine";
    QTest::newRow("emptied field takes proposals again")
        << QList<Step> { propose("demo"), type("mine"), type(""), propose("other") } << "other";
    QTest::newRow("typed text equal to an older proposal stays")
        << QList<Step> { propose("a"), propose("b"), type("a"), propose("c") } << "a";
    QTest::newRow("held empty field stays empty")
        << QList<Step> { propose("demo"), type(""), hold, propose("other") } << "";
    QTest::newRow("held proposal stays")
        << QList<Step> { propose("demo"), hold, propose("other") } << "demo";
    QTest::newRow("released: still the last proposal, follows again")
        << QList<Step> { propose("demo"), hold, propose("x"), release, propose("other") }
        << "other";
    QTest::newRow("released: loaded text is the user's") << QList<Step> { propose("demo"), hold,
        type("loaded"), release, propose("other") } << "loaded";
    QTest::newRow("released: empty loaded field takes proposals")
        << QList<Step> { hold, propose("demo"), release, propose("other") } << "other";
}

void tst_FieldProposal::follows()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QString, shown);

    FieldProposal proposal;
    QString field;
    for (const Step &step : steps) {
        switch (step.kind) {
        case Step::Propose: {
            const QString before = field;
            const bool taken = proposal.offer(field, step.text);
            if (taken) {
                field = step.text;
                QCOMPARE(proposal.last(), step.text);
            } else {
                QCOMPARE(field, before);
            }
            break;
        }
        case Step::Type:
            field = step.text;
            break;
        case Step::Hold:
            proposal.hold();
            break;
        case Step::Release:
            proposal.release();
            break;
        }
    }
    QCOMPARE(field, shown);
}

QTEST_GUILESS_MAIN(tst_FieldProposal)
#include "tst_fieldproposal.moc"
