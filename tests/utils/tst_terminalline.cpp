// The log view's line keeping: text written onto lines as a terminal writes it.
#include "terminalline.h"

#include <QtTest>

namespace {

// Everything fed, shown as the view shows it: the ended lines, then the open one.
QString shown(const QStringList &pieces)
{
    TerminalLine line;
    QString text;
    for (const QString &piece : pieces) {
        const QStringList ended = writeTerminalText(piece, &line);
        for (const QString &l : ended)
            text += l + QLatin1Char('\n');
    }
    return text + line.text;
}

} // namespace

class TestTerminalLine : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("expected");

        QTest::newRow("lines") << QStringList { "a\nb\n" } << "a\nb\n";
        QTest::newRow("line continued in the next piece")
            << QStringList { "abc", "def\n" } << "abcdef\n";
        QTest::newRow("no blank line between pieces")
            << QStringList { "one\n", "two\n" } << "one\ntwo\n";
        QTest::newRow("blank lines of the log kept") << QStringList { "a\n\n\nb" } << "a\n\n\nb";
        QTest::newRow("progress meter shows its last state")
            << QStringList { "  0%  0 B\r 50% 10 kB\r100% 20 kB\n", "done\n" }
            << "100% 20 kB\ndone\n";
        QTest::newRow("meter redrawn across pieces")
            << QStringList { " 10%\r 2", "0%\r", "100%" } << "100%";
        QTest::newRow("CR LF cut between pieces")
            << QStringList { "line\r", "\nnext" } << "line\nnext";
        QTest::newRow("CR LF line ends") << QStringList { "a\r\nb\r\n" } << "a\nb\n";
        // As on a terminal, a shorter redraw leaves the end of the longer one.
        QTest::newRow("shorter redraw keeps the tail") << QStringList { "abcdef\rXY" } << "XYcdef";
        QTest::newRow("carriage return on an empty line") << QStringList { "\r\rx" } << "x";
        QTest::newRow("nothing") << QStringList { "", "" } << "";
        QTest::newRow("non-ASCII overwritten")
            << QStringList { "Größe 1\rGröße 2\n" } << "Größe 2\n";
    }

    void lines()
    {
        QFETCH(QStringList, pieces);
        QFETCH(QString, expected);
        QCOMPARE(shown(pieces), expected);

        // Cut anywhere else, the same text shows the same.
        const QString whole = pieces.join(QString());
        for (int cut = 0; cut <= whole.size(); ++cut)
            QCOMPARE(shown({ whole.left(cut), whole.mid(cut) }), expected);
    }

    // What the view keeps for the next piece: the open line and the cursor in it.
    void openLine()
    {
        TerminalLine line;
        QCOMPARE(writeTerminalText(QStringLiteral("x\n 50%\r1"), &line), QStringList { "x" });
        QCOMPARE(line.text, QStringLiteral("150%"));
        QCOMPARE(line.column, 1);
    }
};

QTEST_GUILESS_MAIN(TestTerminalLine)
#include "tst_terminalline.moc"
