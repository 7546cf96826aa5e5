// The facts flatpak keeps in a deployment's "deploy" file, read from files that GLib itself
// serialised (through python3's GObject bindings), and from damaged ones.
#include "flatpakdeploydata.h"
#include "testdeploydata.h"
#include "testsetup.h"

#include <QtTest>

class tst_FlatpakDeployData : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!TestDeployData::available())
            CF_SKIP_SETUP("python3 with GLib's bindings (python3-gi) is not installed");
    }

    void stringValue_data()
    {
        QTest::addColumn<QStringList>("subpaths");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");

        const QStringList usual { "deploy-version=i:4", "timestamp=t:1700000000" };
        const QString note = QStringLiteral("Branch 5.14 is no longer supported");
        QTest::newRow("no note") << QStringList() << usual << "eol"
                                 << "";
        QTest::newRow("a note") << QStringList() << usual + QStringList { "eol=s:" + note } << "eol"
                                << note;
        QTest::newRow("the note first")
            << QStringList() << QStringList { "eol=s:" + note } + usual << "eol" << note;
        QTest::newRow("the ref that replaces it")
            << QStringList()
            << usual + QStringList { "eol=s:" + note, "eolr=s:runtime/org.new.Platform/x86_64/6" }
            << "eolr"
            << "runtime/org.new.Platform/x86_64/6";
        QTest::newRow("subpaths before it")
            << QStringList { "/de", "/fr" } << usual + QStringList { "eol=s:" + note } << "eol"
            << note;
        // Past 255 bytes every framing offset takes two bytes, past 64 KiB four.
        QTest::newRow("two-byte offsets")
            << QStringList() << usual + QStringList { "eol=s:" + QString(300, 'n') } << "eol"
            << QString(300, 'n');
        QTest::newRow("four-byte offsets")
            << QStringList() << usual + QStringList { "eol=s:" + QString(70000, 'n') } << "eol"
            << QString(70000, 'n');
        QTest::newRow("not UTF-8 only in ASCII")
            << QStringList() << usual + QStringList { QString::fromUtf8("eol=s:Ende – nimm 6.10") }
            << "eol" << QString::fromUtf8("Ende – nimm 6.10");
        QTest::newRow("a number, not a note")
            << QStringList() << usual + QStringList { "eol=i:5" } << "eol"
            << "";
        QTest::newRow("only a longer key")
            << QStringList() << usual + QStringList { "eolr=s:runtime/org.new.Platform/x86_64/6" }
            << "eol"
            << "";
        QTest::newRow("no entries at all") << QStringList() << QStringList() << "eol"
                                           << "";
    }

    void stringValue()
    {
        QFETCH(QStringList, subpaths);
        QFETCH(QStringList, entries);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QByteArray data = TestDeployData::make(subpaths, entries);
        QVERIFY(!data.isEmpty());
        QCOMPARE(FlatpakDeployData::stringValue(data, key.toUtf8()), value);
    }

    // Cut short anywhere, or with any byte changed, the file gives nothing or text that is in
    // it (the note, changed where the change falls in it), never bytes from elsewhere.
    void damaged_data()
    {
        QTest::addColumn<int>("noteLength");
        QTest::newRow("one-byte offsets") << 40;
        QTest::newRow("two-byte offsets") << 300;
    }

    void damaged()
    {
        QFETCH(int, noteLength);
        const QString note(noteLength, QLatin1Char('n'));
        const QByteArray data = TestDeployData::make(
            { "/de" }, { "deploy-version=i:4", "eol=s:" + note, "timestamp=t:1" });
        QVERIFY(!data.isEmpty());
        QCOMPARE(FlatpakDeployData::stringValue(data, "eol"), note);
        for (int length = 0; length < data.size(); ++length) {
            const QByteArray cut = data.left(length);
            const QString got = FlatpakDeployData::stringValue(cut, "eol");
            QVERIFY2(got.isEmpty() || QString::fromUtf8(cut.constData(), cut.size()).contains(got),
                qPrintable(got));
        }
        for (int at = 0; at < data.size(); ++at) {
            for (const char byte : { '\0', '\x01', '\x7f', '\xff' }) {
                QByteArray changed = data;
                changed[at] = byte;
                const QString got = FlatpakDeployData::stringValue(changed, "eol");
                QVERIFY2(got.isEmpty()
                        || QString::fromUtf8(changed.constData(), changed.size()).contains(got),
                    qPrintable(QStringLiteral("byte %1").arg(at)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_FlatpakDeployData)
#include "tst_flatpakdeploydata.moc"
