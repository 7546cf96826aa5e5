// The installed runtimes as flatpak itself lists them: the end-of-life branch of the local
// test runtime (scripts/make-test-runtime.sh) read from the system installation through the
// program's own runtime list, note for note what flatpak says of it.
#include "installedruntimes.h"
#include "runtimechoice.h"
#include "testprocess.h"
#include "testruntime.h"
#include "testsetup.h"

#include <QtTest>

#include <algorithm>

namespace {

const QString flatpak = QStringLiteral("/usr/bin/flatpak");

// The end-of-life note flatpak lists for ref (name/arch/branch) in the options column,
// "eol=NOTE" among others; empty when it lists none.
QString listedNote(const QString &ref)
{
    const TestProcessResult list = runTestProcess(flatpak,
        { QStringLiteral("list"), QStringLiteral("--system"), QStringLiteral("--runtime"),
            QStringLiteral("--columns=ref,options") });
    for (const QByteArray &line : list.out.split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        if (columns.size() < 2 || QString::fromUtf8(columns.at(0)) != ref)
            continue;
        const QString options = QString::fromUtf8(columns.at(1));
        const int eol = options.indexOf(QLatin1String("eol="));
        return eol < 0 ? QString() : options.mid(eol + 4).trimmed();
    }
    return QString();
}

} // namespace

class tst_RuntimesPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString reason = TestRuntime::unavailableReason(TestRuntime::EndOfLifeVersion);
        if (!reason.isEmpty())
            CF_SKIP_SETUP(reason);
    }

    void endOfLife_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<bool>("atEndOfLife");
        QTest::newRow("runtime at end of life")
            << TestRuntime::Platform << TestRuntime::EndOfLifeVersion << true;
        QTest::newRow("SDK at end of life")
            << TestRuntime::Sdk << TestRuntime::EndOfLifeVersion << true;
        QTest::newRow("runtime supported")
            << TestRuntime::Platform << TestRuntime::Version << false;
        QTest::newRow("SDK supported") << TestRuntime::Sdk << TestRuntime::Version << false;
    }

    void endOfLife()
    {
        QFETCH(QString, name);
        QFETCH(QString, branch);
        QFETCH(bool, atEndOfLife);
        const RuntimeEntry entry = installedBranch(installedRuntimeEntries(), name, branch);
        QCOMPARE(entry.name, name);
        const QString listed
            = listedNote(name + QLatin1Char('/') + flatpakArch() + QLatin1Char('/') + branch);
        QCOMPARE(listed.isEmpty(), !atEndOfLife);
        QCOMPARE(entry.atEndOfLife(), atEndOfLife);
        QCOMPARE(entry.endOfLife, listed);
    }

    // The default choice is never the branch at end of life, and the runtime is not marked as
    // a whole. With every branch installed the newest that builds wins (the Qt 6 one when the
    // script made it); with the Qt 5 branches alone and the supported one's SDK left out of
    // the list, the end-of-life branch would be the only one that builds and is still passed
    // over.
    void proposal_data()
    {
        QTest::addColumn<bool>("qt5WithoutSupportedSdk");
        QTest::addColumn<QString>("branch");
        const bool qt6 = TestRuntime::unavailableReason(TestRuntime::Qt6Version).isEmpty();
        QTest::newRow("every installed branch")
            << false << (qt6 ? TestRuntime::Qt6Version : TestRuntime::Version);
        QTest::newRow("only the end-of-life branch builds") << true << TestRuntime::Version;
    }

    void proposal()
    {
        QFETCH(bool, qt5WithoutSupportedSdk);
        QFETCH(QString, branch);
        QList<RuntimeEntry> entries = installedRuntimeEntries();
        if (qt5WithoutSupportedSdk) {
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                              [](const RuntimeEntry &entry) {
                                  if (entry.version == TestRuntime::EndOfLifeVersion)
                                      return false;
                                  return entry.version != TestRuntime::Version
                                      || entry.name == TestRuntime::Sdk;
                              }),
                entries.end());
        }
        QCOMPARE(proposedBranch(entries, TestRuntime::Platform), branch);
        QVERIFY(!everyBranchAtEndOfLife(entries, TestRuntime::Platform));
    }
};

QTEST_GUILESS_MAIN(tst_RuntimesPeer)
#include "tst_runtimespeer.moc"
