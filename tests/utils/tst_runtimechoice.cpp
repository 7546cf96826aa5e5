/*
 * Runs table-driven checks of the free functions that choose a runtime, its branch and its SDK.
 * Each slot ending in _data fills a table, and the slot of the same name without that ending
 * fetches one row at a time and compares a function's result with the expected column. Where a row
 * describes installed runtimes, it does so in one string that entriesOf() turns into RuntimeEntry
 * values, so no flatpak installation is touched. The rows are independent of each other; what
 * several of them share is constant text.
 */
#include "runtimechoice.h"

#include <QtTest>

// What the wizard proposes from the installed runtimes: branches in version order, the
// user-only mark, the SDK for a runtime, the first runtime that can build, and the newest
// branch its SDK shares; for a project that asks for Qt 5 or Qt 6, a branch of that Qt.

namespace {

// Entries from words "name/branch", a trailing "*" for a per-user copy, "!" for a branch
// at end of life (its note "gone") and ">sdk" for the SDK the runtime's metadata names:
// "org.a.Platform/23.08*!>org.b.Sdk".
QList<RuntimeEntry> entriesOf(const QString &words)
{
    // The marks are taken off from the right-hand end, so their order in a word matters: first
    // ">sdk", then "!", then "*". "org.a.Platform/23.08*!>org.b.Sdk" loses its SDK, then "!", then
    // "*", and "org.a.Platform/23.08" is left to split. Written as "23.08!*", the word would keep
    // the "!" in its version, because the check for "!" has already passed when "*" is removed.
    QList<RuntimeEntry> entries;
    // The word is a copy, not a reference, because the steps below shorten it. Skipping empty
    // parts makes an empty string give an empty list, which the rows for "nothing installed"
    // depend on.
    for (QString word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        RuntimeEntry entry;
        const int sdk = word.indexOf(QLatin1Char('>'));
        if (sdk >= 0) {
            entry.sdk = word.mid(sdk + 1);
            word.truncate(sdk);
        }
        if (word.endsWith(QLatin1Char('!'))) {
            entry.endOfLife = QStringLiteral("gone");
            word.chop(1);
        }
        if (word.endsWith(QLatin1Char('*'))) {
            entry.perUser = true;
            word.chop(1);
        }
        entry.name = word.section(QLatin1Char('/'), 0, 0);
        // The section runs from the first slash to the end of the word, so a word without a slash
        // gets an empty version.
        entry.version = word.section(QLatin1Char('/'), 1);
        entries.append(entry);
    }
    return entries;
}

const char freedesktop[] = "org.freedesktop.Platform/9 org.freedesktop.Platform/23.08 "
                           "org.freedesktop.Sdk/23.08 org.freedesktop.Platform/10 "
                           "org.freedesktop.Sdk/9* org.freedesktop.Platform/22.08*";

} // namespace

// Qt Test finds the tests through the private slots and fills a test's table from the slot with
// the added _data before it runs the test. A slot renamed without its partner loses its rows. The
// slots bear the names of the functions they check, so the calls inside them need a leading "::";
// without it the name would resolve to the slot itself.
class tst_RuntimeChoice : public QObject {
    Q_OBJECT

private slots:
    void installedNames_data();
    void installedNames();
    void installedBranches_data();
    void installedBranches();
    void installedPerUserOnly_data();
    void installedPerUserOnly();
    void sdkForRuntime_data();
    void sdkForRuntime();
    void firstBuildableRuntime_data();
    void firstBuildableRuntime();
    void qtMajorOfBranch_data();
    void qtMajorOfBranch();
    void proposedBranch_data();
    void proposedBranch();
    void runtimeProposal_data();
    void runtimeProposal();
    void endOfLife_data();
    void endOfLife();
    void replacementName_data();
    void replacementName();
};

void tst_RuntimeChoice::installedNames_data()
{
    // QFETCH looks a column up by this name and type, so both must agree with the test slot. A
    // string literal streamed into a row is stored as a QString, which is why text columns are
    // declared as QString.
    QTest::addColumn<QString>("entries");
    QTest::addColumn<bool>("sdks");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("runtimes once each, in list order")
        << freedesktop << false << QStringList { "org.freedesktop.Platform" };
    // An SDK is recognised in the spelling "sdk" as well as "Sdk". The second org.kde.Sdk entry
    // adds nothing, and the name keeps the place of its first appearance.
    QTest::newRow("SDKs") << "org.kde.Sdk/5.15 org.kde.Platform/5.15 org.gnome.sdk/45 "
                             "org.kde.Sdk/6.6"
                          << true << QStringList { "org.kde.Sdk", "org.gnome.sdk" };
    // The names stay in list order and are not sorted: org.kde.Platform comes before
    // org.freedesktop.Platform. The index that firstBuildableRuntime() returns depends on this
    // order.
    QTest::newRow("two runtimes") << "org.kde.Platform/6.6 org.freedesktop.Platform/23.08" << false
                                  << QStringList { "org.kde.Platform", "org.freedesktop.Platform" };
    QTest::newRow("nothing installed") << "" << false << QStringList();
}

void tst_RuntimeChoice::installedNames()
{
    QFETCH(QString, entries);
    QFETCH(bool, sdks);
    QFETCH(QStringList, names);
    QCOMPARE(::installedNames(entriesOf(entries), sdks), names);
}

void tst_RuntimeChoice::installedBranches_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("branches");

    // Compared as text, "10" would come before "9". The SDK's branches in the same list must not
    // show up here.
    QTest::newRow("numbers compare as numbers, each branch once")
        << freedesktop << "org.freedesktop.Platform" << QStringList { "9", "10", "22.08", "23.08" };
    QTest::newRow("system and user copy of one branch")
        << "org.kde.Platform/5.15-23.08 org.kde.Platform/5.15-23.08* org.kde.Platform/5.15-22.08"
        << "org.kde.Platform" << QStringList { "5.15-22.08", "5.15-23.08" };
    // Each run of digits counts as a number of its own: 9 is below 15, so 5.9-22.08 leads; with
    // 5.15 equal, 3 is below 23; and 08 counts as 8, so 6.08 comes after 6.7.
    QTest::newRow("runs of digits inside a branch")
        << "org.kde.Platform/5.15-23.08 org.kde.Platform/5.9-22.08 org.kde.Platform/5.15-3.08 "
           "org.kde.Platform/6.08 org.kde.Platform/6.7"
        << "org.kde.Platform"
        << QStringList { "5.9-22.08", "5.15-3.08", "5.15-23.08", "6.7", "6.08" };
    // When one branch is the beginning of another, the shorter one comes first, and branches that
    // start with a digit come before those that start with a letter.
    QTest::newRow("a branch and its longer form")
        << "org.x.Platform/beta org.x.Platform/1 "
           "org.x.Platform/1.0 org.x.Platform/stable"
        << "org.x.Platform" << QStringList { "1", "1.0", "beta", "stable" };
    QTest::newRow("names compare whole") << "org.kde.Platform/6.6"
                                         << "org.kde.Plat" << QStringList();
}

void tst_RuntimeChoice::installedBranches()
{
    QFETCH(QString, entries);
    QFETCH(QString, name);
    QFETCH(QStringList, branches);
    QCOMPARE(::installedBranches(entriesOf(entries), name), branches);
}

void tst_RuntimeChoice::installedPerUserOnly_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("userOnly");

    // An empty branch asks about the name as a whole. Branch 22.08 is the user's, but 9, 10 and
    // 23.08 are system-wide, and one system-wide entry is enough for false.
    QTest::newRow("one branch the user's, another system-wide, any branch")
        << freedesktop << "org.freedesktop.Platform"
        << "" << false;
    QTest::newRow("the user's branch") << freedesktop << "org.freedesktop.Platform"
                                       << "22.08" << true;
    QTest::newRow("a system-wide branch") << freedesktop << "org.freedesktop.Platform"
                                          << "23.08" << false;
    QTest::newRow("one SDK branch the user's, one system-wide")
        << freedesktop << "org.freedesktop.Sdk"
        << "" << false;
    QTest::newRow("only copy the user's") << "org.kde.Sdk/6.6*"
                                          << "org.kde.Sdk"
                                          << "" << true;
    // The user's copy is listed first here, so an answer taken from the first match would be
    // wrong: the system-wide copy further on decides.
    QTest::newRow("both copies of one branch") << "org.kde.Sdk/6.6* org.kde.Sdk/6.6"
                                               << "org.kde.Sdk"
                                               << "6.6" << false;
    // With no matching entry there is nothing that belongs to the user, and the answer is false,
    // although "no system-wide copy" would hold as well.
    QTest::newRow("not installed") << freedesktop << "org.kde.Platform"
                                   << "" << false;
    QTest::newRow("branch not installed") << freedesktop << "org.freedesktop.Platform"
                                          << "24.08" << false;
}

void tst_RuntimeChoice::installedPerUserOnly()
{
    QFETCH(QString, entries);
    QFETCH(QString, name);
    QFETCH(QString, branch);
    QFETCH(bool, userOnly);
    QCOMPARE(::installedPerUserOnly(entriesOf(entries), name, branch), userOnly);
}

void tst_RuntimeChoice::sdkForRuntime_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("sdk");

    // The metadata wins over the name: replacing Platform by Sdk would have given org.example.Sdk.
    QTest::newRow("named by the runtime's metadata") << "org.example.Platform/1>org.other.Sdk"
                                                     << "org.example.Platform"
                                                     << ""
                                                     << "org.other.Sdk";
    QTest::newRow("Platform made Sdk") << "org.kde.Platform/6.6"
                                       << "org.kde.Platform"
                                       << ""
                                       << "org.kde.Sdk";
    // The SDK's name is derived from the runtime's name alone, so it needs no installed entry, and
    // the result does not say that this SDK is installed.
    QTest::newRow("typed, not installed") << ""
                                          << "org.gnome.Platform"
                                          << ""
                                          << "org.gnome.Sdk";
    QTest::newRow("no Platform element") << ""
                                         << "org.example.Base"
                                         << ""
                                         << "";
    // An element "Platform" is replaced when another element stands before it. Here it opens the
    // name, and the result is empty, as for a name without that element.
    QTest::newRow("Platform as the first element only") << ""
                                                        << "Platform.x"
                                                        << ""
                                                        << "";
    // Two branches of one runtime name different SDKs, so the branch passed in has to pick the
    // entry; taking the first entry of that name would give org.a.Sdk for 6.4 too.
    const char perBranch[] = "org.a.Platform/5.15>org.a.Sdk org.a.Platform/6.4>org.a.Sdk6";
    QTest::newRow("the Qt 6 branch's own metadata") << perBranch << "org.a.Platform"
                                                    << "6.4"
                                                    << "org.a.Sdk6";
    QTest::newRow("the Qt 5 branch's own metadata") << perBranch << "org.a.Platform"
                                                    << "5.15"
                                                    << "org.a.Sdk";
    // Branch 6.8 has no entry, so the name comes from the metadata of 6.4. That ranks before the
    // derived name, which would be org.a.Sdk.
    QTest::newRow("branch not installed: any branch's metadata") << "org.a.Platform/6.4>org.a.Sdk6"
                                                                 << "org.a.Platform"
                                                                 << "6.8"
                                                                 << "org.a.Sdk6";
}

void tst_RuntimeChoice::sdkForRuntime()
{
    QFETCH(QString, entries);
    QFETCH(QString, runtime);
    QFETCH(QString, branch);
    QFETCH(QString, sdk);
    QCOMPARE(::sdkForRuntime(entriesOf(entries), runtime, branch), sdk);
}

void tst_RuntimeChoice::firstBuildableRuntime_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("qtMajor");
    QTest::addColumn<int>("index");

    // The index counts the runtime names as installedNames() lists them, not the entries:
    // org.kde.Platform is 0 and org.freedesktop.Platform is 1, however many SDKs or further
    // branches stand between them.
    QTest::newRow("the second one has its SDK")
        << "org.kde.Platform/6.6 org.freedesktop.Platform/23.08 org.freedesktop.Sdk/23.08" << 0
        << 1;
    // flatpak-builder takes the SDK in the runtime's own branch: another branch cannot build.
    QTest::newRow("a Qt 6 runtime whose SDK has a Qt 5 branch only")
        << "org.kde.Platform/6.7 org.kde.Sdk/5.15-24.08 org.example.Platform/5.15 "
           "org.example.Sdk/5.15"
        << 0 << 1;
    QTest::newRow("Qt 5 and Qt 6 pairs, the Qt 6 runtime first")
        << "org.example.Platform/6.4 org.example.Sdk/5.15 org.example.Sdk/6.4 "
           "org.example.Platform/5.15"
        << 0 << 0;
    // Branch 6.4 asks for org.a.Sdk6. The installed org.a.Sdk/6.4 has the matching branch and the
    // derived name, but it does not stand in for the SDK the metadata names, so the second runtime
    // is taken.
    QTest::newRow("the branch's metadata names an SDK that is not installed")
        << "org.a.Platform/6.4>org.a.Sdk6 org.a.Sdk/6.4 org.b.Platform/1 org.b.Sdk/1" << 0 << 1;
    // An SDK installed for the user alone counts as installed for building.
    QTest::newRow("the first one has its SDK")
        << "org.kde.Platform/6.6 org.kde.Sdk/6.6* org.freedesktop.Platform/23.08 "
           "org.freedesktop.Sdk/23.08"
        << 0 << 0;
    QTest::newRow("SDK named by the metadata")
        << "org.a.Platform/6.6 org.b.Platform/1>org.c.Sdk org.c.Sdk/1" << 0 << 1;
    QTest::newRow("no SDK installed") << "org.kde.Platform/6.6 org.gnome.Platform/45" << 0 << 0;
    // Without any runtime the result is 0 too, which is no valid index into the empty name list. A
    // caller has to check for an empty list itself; runtimeProposal() reports -1 in that case.
    QTest::newRow("no runtime") << "org.kde.Sdk/6.6" << 0 << 0;
    QTest::newRow("a runtime at end of life passed over")
        << "org.a.Platform/1! org.a.Sdk/1 org.b.Platform/2 org.b.Sdk/2" << 0 << 1;
    QTest::newRow("one supported branch is enough")
        << "org.a.Platform/1! org.a.Platform/2 org.a.Sdk/1 org.a.Sdk/2 org.b.Platform/3 "
           "org.b.Sdk/3"
        << 0 << 0;
    // The runtime would be proposed in its supported branch, which cannot build.
    QTest::newRow("a supported branch without its SDK is no buildable proposal")
        << "org.a.Platform/1! org.a.Platform/2 org.a.Sdk/1 org.b.Platform/3 org.b.Sdk/3" << 0 << 1;
    // Between runtimes, an SDK in the same branch counts for more than support: org.b.Platform is
    // at end of life but can build. Between the branches of one runtime it is the other way round,
    // as the rows of proposedBranch show.
    QTest::newRow("building weighs more than a supported branch")
        << "org.a.Platform/2 org.b.Platform/1! org.b.Sdk/1" << 0 << 1;
    QTest::newRow("nothing builds: the supported one")
        << "org.a.Platform/1! org.b.Platform/2" << 0 << 1;
    // The mark on the SDK does not keep it from building; with no supported runtime left, having
    // an SDK decides.
    QTest::newRow("everything at end of life: the first that builds")
        << "org.a.Platform/1! org.b.Platform/2! org.b.Sdk/2!" << 0 << 1;
    // A project's find_package(Qt5/Qt6) builds on that Qt only.
    const char kdeQt5AndExampleQt6[] = "org.kde.Platform/5.15-24.08 org.kde.Sdk/5.15-24.08 "
                                       "org.example.Platform/6.4 org.example.Sdk/6.4";
    QTest::newRow("either Qt: the first that builds") << kdeQt5AndExampleQt6 << 0 << 0;
    QTest::newRow("a Qt 6 project: the runtime with a Qt 6 branch")
        << kdeQt5AndExampleQt6 << 6 << 1;
    QTest::newRow("a Qt 5 project: the runtime with a Qt 5 branch")
        << "org.example.Platform/6.4 org.example.Sdk/6.4 org.kde.Platform/5.15-24.08 "
           "org.kde.Sdk/5.15-24.08"
        << 5 << 1;
    // The project's Qt is weighed first: org.a.Platform could build, but on Qt 5, so
    // org.b.Platform is taken although it has no SDK.
    QTest::newRow("the project's Qt weighs more than building")
        << "org.a.Platform/5.15 org.a.Sdk/5.15 org.b.Platform/6.4" << 6 << 1;
    // Neither runtime has a Qt 6 branch, so the request for Qt 6 drops out and the usual choice
    // applies: 23.08 has no SDK, 5.15-24.08 has one.
    QTest::newRow("no runtime of the project's Qt: the first that builds")
        << "org.freedesktop.Platform/23.08 org.kde.Platform/5.15-24.08 org.kde.Sdk/5.15-24.08" << 6
        << 1;
}

void tst_RuntimeChoice::firstBuildableRuntime()
{
    QFETCH(QString, entries);
    QFETCH(int, qtMajor);
    QFETCH(int, index);
    // The list and the names passed below must come from the same entries, because the returned
    // index refers to that name list.
    const QList<RuntimeEntry> list = entriesOf(entries);
    QCOMPARE(::firstBuildableRuntime(list, ::installedNames(list, false), qtMajor), index);
}

void tst_RuntimeChoice::qtMajorOfBranch_data()
{
    QTest::addColumn<QString>("branch");
    QTest::addColumn<int>("qtMajor");

    // The number before the first dot decides; what follows the minor version, here a freedesktop
    // branch, is ignored.
    QTest::newRow("KDE's Qt 5 branch") << "5.15-24.08" << 5;
    QTest::newRow("Qt 5") << "5.15" << 5;
    QTest::newRow("Qt 6") << "6.4" << 6;
    QTest::newRow("two-digit minor") << "6.10" << 6;
    QTest::newRow("the number alone") << "6" << 6;
    QTest::newRow("freedesktop's year") << "23.08" << 0;
    // The whole leading number is compared, so 60 is not taken for 6, and 23 in the row above
    // gives 0 because it is neither 5 nor 6.
    QTest::newRow("a number that only begins with 6") << "60.1" << 0;
    // The number has to end at a dot or at the end of the branch, so "6" alone counts but "5beta"
    // does not.
    QTest::newRow("letters after the number") << "5beta" << 0;
    QTest::newRow("a name") << "stable" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_RuntimeChoice::qtMajorOfBranch()
{
    QFETCH(QString, branch);
    QFETCH(int, qtMajor);
    QCOMPARE(::qtMajorOfBranch(branch), qtMajor);
}

void tst_RuntimeChoice::proposedBranch_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("runtime");
    QTest::addColumn<int>("qtMajor");
    QTest::addColumn<QString>("branch");

    QTest::newRow("newest branch both share, not the newest of the runtime")
        << freedesktop << "org.freedesktop.Platform" << 0 << "23.08";
    // The runtime has 9, 10 and 11, the SDK 9 and 10. Branch 11 is not shared, and of the two
    // shared ones 10 is newer by number although "9" is greater as text.
    QTest::newRow("shared branch older by number, newer by text")
        << "org.x.Platform/9 org.x.Platform/10 org.x.Platform/11 org.x.Sdk/9 org.x.Sdk/10"
        << "org.x.Platform" << 0 << "10";
    QTest::newRow("no shared branch: the runtime's newest")
        << "org.x.Platform/9 org.x.Platform/10 org.x.Sdk/8"
        << "org.x.Platform" << 0 << "10";
    QTest::newRow("Qt 5 and Qt 6 branches, the SDK in Qt 5's only")
        << "org.kde.Platform/5.15-24.08 org.kde.Platform/6.7 org.kde.Sdk/5.15-24.08"
        << "org.kde.Platform" << 0 << "5.15-24.08";
    QTest::newRow("Qt 5 and Qt 6 pairs: the newest")
        << "org.example.Platform/5.15 org.example.Sdk/5.15 org.example.Platform/6.4 "
           "org.example.Sdk/6.4"
        << "org.example.Platform" << 0 << "6.4";
    // Each branch is tested against the SDK it names itself: 6.4 needs org.a.Sdk6, which is
    // absent, so org.a.Sdk/6.4 does not help and 5.15 is left as the branch that can build.
    QTest::newRow("each branch's own SDK: Qt 6's not installed")
        << "org.a.Platform/5.15>org.a.Sdk org.a.Platform/6.4>org.a.Sdk6 org.a.Sdk/5.15 "
           "org.a.Sdk/6.4"
        << "org.a.Platform" << 0 << "5.15";
    QTest::newRow("no SDK at all") << "org.x.Platform/2 org.x.Platform/1"
                                   << "org.x.Platform" << 0 << "2";
    // An installed SDK branch is not offered as a runtime branch; the result is empty.
    QTest::newRow("runtime not installed") << "org.x.Sdk/1"
                                           << "org.x.Platform" << 0 << "";
    QTest::newRow("the newest at end of life passed over")
        << "org.x.Platform/9 org.x.Platform/10! org.x.Sdk/9 org.x.Sdk/10"
        << "org.x.Platform" << 0 << "9";
    // Support is weighed before the SDK here: 9 could build but is at end of life, so 10 is
    // proposed without an SDK.
    QTest::newRow("supported without its SDK before one at end of life with it")
        << "org.x.Platform/9! org.x.Platform/10 org.x.Sdk/9"
        << "org.x.Platform" << 0 << "10";
    // With no supported branch the marks make no difference, and the usual rule picks among all
    // three: 11 has no SDK, so 10 is the newest shared one.
    QTest::newRow("only branches at end of life: the newest the SDK shares")
        << "org.x.Platform/9! org.x.Platform/10! org.x.Platform/11! org.x.Sdk/9 org.x.Sdk/10"
        << "org.x.Platform" << 0 << "10";
    // One marked copy is enough to mark the branch, even beside an unmarked system-wide copy.
    // Branch 10 is therefore passed over for 9.
    QTest::newRow("the user's copy at end of life marks the branch")
        << "org.x.Platform/10 org.x.Platform/10*! org.x.Platform/9 org.x.Sdk/10 org.x.Sdk/9"
        << "org.x.Platform" << 0 << "9";
    const char qt5AndQt6[] = "org.example.Platform/5.15 org.example.Sdk/5.15 "
                             "org.example.Platform/6.4 org.example.Sdk/6.4 "
                             "org.example.Platform/5.14! org.example.Sdk/5.14";
    QTest::newRow("a Qt 5 project: the Qt 5 branch, not the newer Qt 6 one")
        << qt5AndQt6 << "org.example.Platform" << 5 << "5.15";
    QTest::newRow("a Qt 6 project") << qt5AndQt6 << "org.example.Platform" << 6 << "6.4";
    // The Qt filter comes before the end-of-life mark: 5.14 is the one Qt 5 branch, so it is taken
    // although 6.4 is supported and has its SDK.
    QTest::newRow("a Qt 5 project: its Qt's branch at end of life, not the other Qt's")
        << "org.example.Platform/5.14! org.example.Sdk/5.14 org.example.Platform/6.4 "
           "org.example.Sdk/6.4"
        << "org.example.Platform" << 5 << "5.14";
    QTest::newRow("a Qt 6 project: its Qt's branch even without its SDK")
        << "org.kde.Platform/5.15-24.08 org.kde.Sdk/5.15-24.08 org.kde.Platform/6.7"
        << "org.kde.Platform" << 6 << "6.7";
    // Inside the project's Qt the usual rule goes on: of 6.8 and 6.7 the SDK shares 6.7, so the
    // newer one loses.
    QTest::newRow("a Qt 6 project, two Qt 6 branches: the newest its SDK shares")
        << "org.kde.Platform/6.8 org.kde.Platform/6.7 org.kde.Sdk/6.7 org.kde.Platform/5.15-24.08 "
           "org.kde.Sdk/5.15-24.08"
        << "org.kde.Platform" << 6 << "6.7";
    // A request that matches no branch is dropped instead of giving an empty result. Of the two Qt
    // 5 branches, 24.08 is both the newer one and the one with an SDK.
    QTest::newRow("no branch of the project's Qt: by the rule for any project")
        << "org.kde.Platform/5.15-24.08 org.kde.Sdk/5.15-24.08 org.kde.Platform/5.15-23.08"
        << "org.kde.Platform" << 6 << "5.15-24.08";
    QTest::newRow("a runtime without Qt: by the rule for any project")
        << "org.freedesktop.Platform/23.08 org.freedesktop.Sdk/23.08 "
           "org.freedesktop.Platform/24.08"
        << "org.freedesktop.Platform" << 5 << "23.08";
}

void tst_RuntimeChoice::proposedBranch()
{
    QFETCH(QString, entries);
    QFETCH(QString, runtime);
    QFETCH(int, qtMajor);
    QFETCH(QString, branch);
    QCOMPARE(::proposedBranch(entriesOf(entries), runtime, qtMajor), branch);
}

// The three choices together, as the Environment tab shows them: the SDK is the one for the
// proposed branch, not for the runtime's newest.
void tst_RuntimeChoice::runtimeProposal_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("qtMajor");
    QTest::addColumn<int>("index");
    // The three names are packed into one column in the form that the test slot builds from the
    // proposal, so a mismatch prints all of them at once.
    QTest::addColumn<QString>("choice"); // "runtime//branch sdk"

    // Three empty names joined this way leave the separators, "//" and a blank, so the expected
    // text is not empty. The index -1 marks that there is no runtime to select.
    QTest::newRow("nothing installed") << "" << 0 << -1 << "// ";
    QTest::newRow("SDKs only") << "org.kde.Sdk/6.6" << 0 << -1 << "// ";
    // The constant is converted first because two C strings cannot be joined with "+". The added
    // runtime becomes index 0 and has no SDK, which moves org.freedesktop.Platform to index 1.
    QTest::newRow("the buildable one, in the branch its SDK shares")
        << "org.kde.Platform/6.6 " + QString::fromLatin1(freedesktop) << 0 << 1
        << "org.freedesktop.Platform//23.08 org.freedesktop.Sdk";
    // org.example.Sdk is installed in 6.4 as well, so for the Qt 6 branch the derived name would
    // look plausible; the metadata has to lead to org.example.Sdk6.
    const char qt5AndQt6[] = "org.example.Platform/5.15 org.example.Sdk/5.15 "
                             "org.example.Platform/6.4>org.example.Sdk6 org.example.Sdk/6.4 "
                             "org.example.Sdk6/6.4";
    QTest::newRow("a Qt 5 project: the Qt 5 branch's SDK")
        << qt5AndQt6 << 5 << 0 << "org.example.Platform//5.15 org.example.Sdk";
    QTest::newRow("a Qt 6 project: the SDK the Qt 6 branch names")
        << qt5AndQt6 << 6 << 0 << "org.example.Platform//6.4 org.example.Sdk6";
    QTest::newRow("a Qt 6 project: the runtime that has Qt 6")
        << "org.kde.Platform/5.15-24.08 org.kde.Sdk/5.15-24.08 org.example.Platform/6.4 "
           "org.example.Sdk/6.4"
        << 6 << 1 << "org.example.Platform//6.4 org.example.Sdk";
    // The SDK is named even when it is not installed, so a name in the proposal is no proof that a
    // build can start.
    QTest::newRow("no SDK installed: named after the runtime")
        << "org.x.Platform/2 org.x.Platform/1" << 0 << 0 << "org.x.Platform//2 org.x.Sdk";
}

void tst_RuntimeChoice::runtimeProposal()
{
    QFETCH(QString, entries);
    QFETCH(int, qtMajor);
    QFETCH(int, index);
    QFETCH(QString, choice);
    const RuntimeProposal proposal = ::runtimeProposal(entriesOf(entries), qtMajor);
    QCOMPARE(proposal.index, index);
    QCOMPARE(proposal.runtime + "//" + proposal.branch + ' ' + proposal.sdk, choice);
}

void tst_RuntimeChoice::endOfLife_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("note");
    QTest::addColumn<bool>("everyBranch");

    QTest::newRow("supported") << "org.x.Platform/1 org.x.Platform/2!"
                               << "org.x.Platform"
                               << "1"
                               << "" << false;
    QTest::newRow("at end of life, another branch supported")
        << "org.x.Platform/1 org.x.Platform/2!"
        << "org.x.Platform"
        << "2"
        << "gone" << false;
    // Entries are matched by the runtime's own name, so the unmarked org.x.Sdk/2 does not count as
    // a supported branch.
    QTest::newRow("every branch") << "org.x.Platform/1! org.x.Platform/2! org.x.Sdk/2"
                                  << "org.x.Platform"
                                  << "1"
                                  << "gone" << true;
    // The note is found whichever copy carries it: here the system's, in the proposedBranch row
    // the user's. The unmarked user copy does not make the branch supported.
    QTest::newRow("the system's copy says so, not the user's")
        << "org.x.Platform/1! org.x.Platform/1*"
        << "org.x.Platform"
        << "1"
        << "gone" << true;
    // For an unknown name the note is empty and everyBranch is false, although a test over no
    // branches at all could just as well end in true.
    QTest::newRow("not installed") << "org.x.Platform/1!"
                                   << "org.y.Platform"
                                   << "1"
                                   << "" << false;
}

void tst_RuntimeChoice::endOfLife()
{
    QFETCH(QString, entries);
    QFETCH(QString, name);
    QFETCH(QString, branch);
    QFETCH(QString, note);
    QFETCH(bool, everyBranch);
    const QList<RuntimeEntry> list = entriesOf(entries);
    QCOMPARE(::installedBranch(list, name, branch).endOfLife, note);
    QCOMPARE(::everyBranchAtEndOfLife(list, name), everyBranch);
}

void tst_RuntimeChoice::replacementName_data()
{
    QTest::addColumn<QString>("rebase");
    QTest::addColumn<QString>("name");

    // A full ref has four parts: kind, ID, architecture and branch. The kind and the architecture
    // are dropped, and the ID and the branch are joined by "//", flatpak's short form with the
    // architecture left open.
    QTest::newRow("runtime ref") << "runtime/org.new.Platform/x86_64/6.10"
                                 << "org.new.Platform//6.10";
    QTest::newRow("application ref") << "app/org.new.App/aarch64/stable"
                                     << "org.new.App//stable";
    QTest::newRow("an ID alone") << "org.new.Platform"
                                 << "org.new.Platform";
    // Three parts do not make a full ref, so the text comes back unchanged instead of being cut at
    // a guess.
    QTest::newRow("other slashes kept") << "runtime/org.new.Platform/x86_64"
                                        << "runtime/org.new.Platform/x86_64";
}

void tst_RuntimeChoice::replacementName()
{
    QFETCH(QString, rebase);
    QFETCH(QString, name);
    QCOMPARE(::replacementName(rebase), name);
}

// The tests need no window system, so this main creates no GUI application. The moc include after
// it is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_RuntimeChoice)
#include "tst_runtimechoice.moc"
