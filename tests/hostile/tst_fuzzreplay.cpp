// Replays the fuzz harnesses' seed corpora and every input that once made a harness fail
// (fuzz/corpus/<harness>, fuzz/regressions/<harness>) through the same harness code, in the
// normal and the sanitizer build; a harness ends the process on a failed check.
#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

class TestFuzzReplay : public QObject {
    Q_OBJECT

private slots:
    void replay_data();
    void replay();
};

void TestFuzzReplay::replay_data()
{
    QTest::addColumn<QString>("file");
    const QString harness = QStringLiteral(CF_FUZZ_HARNESS);
    int rows = 0;
    for (const QString &folder : { QStringLiteral("corpus"), QStringLiteral("regressions") }) {
        const QDir dir(
            QStringLiteral(CF_SOURCE_DIR "/fuzz/") + folder + QLatin1Char('/') + harness);
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString &name : names) {
            QTest::newRow(qPrintable(folder + QLatin1Char('/') + name)) << dir.filePath(name);
            ++rows;
        }
    }
    QVERIFY2(rows > 0, "the harness has no committed inputs");
}

void TestFuzzReplay::replay()
{
    QFETCH(QString, file);
    QFile input(file);
    QVERIFY2(input.open(QIODevice::ReadOnly), qPrintable(input.errorString()));
    const QByteArray data = input.readAll();
    QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()),
                 static_cast<size_t>(data.size())),
        0);
}

QTEST_GUILESS_MAIN(TestFuzzReplay)
#include "tst_fuzzreplay.moc"
