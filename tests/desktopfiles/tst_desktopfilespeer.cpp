// The generated files given to the desktop's own checks: desktop-file-validate for the
// desktop entry and appstreamcli validate for the metainfo must pass whatever the user
// typed, and desktop-file-validate must read back the name and command as given.
#include "appmetainfo.h"
#include "desktopfileset.h"
#include "testfiles.h"
#include "testprocess.h"

#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestDesktopFilesPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void validatorsAccept_data();
    void validatorsAccept();
    void strictAsTheStore_data();
    void strictAsTheStore();
};

void TestDesktopFilesPeer::initTestCase()
{
    for (const char *tool : { "/usr/bin/desktop-file-validate", "/usr/bin/appstreamcli" })
        QVERIFY2(QFileInfo(QLatin1String(tool)).isExecutable(), tool);
}

void TestDesktopFilesPeer::validatorsAccept_data()
{
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<bool>("pngIcon");

    QTest::newRow("defaults") << "com.example.sampleapp"
                              << "sampleapp"
                              << "sampleapp"
                              << ""
                              << "Utility"
                              << "" << false;
    QTest::newRow("everything typed") << "org.example.Demo"
                                      << "demo"
                                      << "Demo Viewer"
                                      << "Views demos quickly."
                                      << "Graphics"
                                      << "GPL-3.0-or-later" << true;
    QTest::newRow("hostile texts") << "com.example.hostile"
                                   << "my demo;rm -rf ~ %f $HOME \"x\""
                                   << "<b>Tom & \"Jerry\"</b>\nExec=evil"
                                   << "a < b && c\n[Desktop Entry]\nHidden=true"
                                   << "Game"
                                   << "MIT" << false;
    QTest::newRow("non-ASCII") << "org.example.Cafe"
                               << "café"
                               << "Café ☕ 日本語"
                               << "Ünïcödé 𝔘 summary"
                               << "Audio"
                               << "" << false;
    QTest::newRow("control characters") << "org.example.Ctl"
                                        << "demo" << QStringLiteral("bell\x07 tab\t")
                                        << QStringLiteral("esc\x1b[0m \x7f") << "Video"
                                        << "" << false;
}

void TestDesktopFilesPeer::validatorsAccept()
{
    QFETCH(QString, appId);
    QFETCH(QString, command);
    QFETCH(QString, name);
    QFETCH(QString, summary);
    QFETCH(QString, category);
    QFETCH(QString, licence);
    QFETCH(bool, pngIcon);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    info.name = name;
    info.summary = summary;
    info.category = category;
    info.licence = licence;
    if (pngIcon) {
        info.iconFile = tmp.filePath(QStringLiteral("icon.png"));
        QImage image(96, 64, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(info.iconFile));
    }
    QList<DesktopFileSet::File> files;
    QCOMPARE(
        DesktopFileSet::write(tmp.filePath(QStringLiteral("out")), appId, command, info, &files),
        DesktopFileSet::Written);
    const QString entry = files.first().path;
    const QString metainfo = files.last().path;
    QVERIFY(entry.endsWith(QStringLiteral(".desktop")));
    QVERIFY(metainfo.endsWith(QStringLiteral(".metainfo.xml")));

    const TestProcessResult desktop = runTestProcess(QStringLiteral("desktop-file-validate"),
        { entry }, QString(), {}, QProcess::MergedChannels);
    QVERIFY2(
        desktop.ran && desktop.exitCode == 0, (desktop.out + "\n" + readFile(entry)).constData());
    // Not even a warning or hint: the file is as the format wants it.
    QVERIFY2(desktop.out.trimmed().isEmpty(), (desktop.out + "\n" + readFile(entry)).constData());

    const TestProcessResult appstream = runTestProcess(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--no-color"),
            metainfo },
        QString(), { { QStringLiteral("LANG"), QStringLiteral("C.UTF-8") } },
        QProcess::MergedChannels);
    QVERIFY2(appstream.ran && appstream.exitCode == 0,
        (appstream.out + "\n" + readFile(metainfo)).constData());
    QVERIFY2(!appstream.out.contains("W: ") && !appstream.out.contains("E: "),
        appstream.out.constData());
}

// Metainfo with what the store asks for, through appstreamcli's strict mode (every issue
// above pedantic fails), offline. Two infos are let through by name, each for a reason of
// this validator's: AppStream 0.16 predates the <developer> element, which the store's
// newer AppStream requires (and there its older <developer_name> is deprecated); and a
// generated one-line description is shorter than 80 characters, an info the store does not
// act on.
void TestDesktopFilesPeer::strictAsTheStore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("licence");
    QTest::addColumn<QString>("developer");
    QTest::addColumn<QString>("homepage");
    QTest::addColumn<QString>("version");

    QTest::newRow("store fields") << "Demo"
                                  << "Shows demos"
                                  << "GPL-3.0-or-later"
                                  << "Example Developers"
                                  << "https://example.org/demo"
                                  << "1.2.0";
    QTest::newRow("proprietary, long summary")
        << "Viewer"
        << "Views every kind of picture a camera makes, in a window of its own"
        << "LicenseRef-proprietary"
        << "Ex & Co <dev>"
        << "https://example.org/a?b=1&c=2"
        << "2.0~beta1";
}

void TestDesktopFilesPeer::strictAsTheStore()
{
    QFETCH(QString, name);
    QFETCH(QString, summary);
    QFETCH(QString, licence);
    QFETCH(QString, developer);
    QFETCH(QString, homepage);
    QFETCH(QString, version);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    AppDesktopInfo info;
    info.name = name;
    info.summary = summary;
    info.licence = licence;
    info.developerName = developer;
    info.homepage = homepage;
    info.version = version;
    info.releaseDate = QStringLiteral("2026-11-30");
    const QString metainfo = tmp.filePath(QStringLiteral("org.example.Demo.metainfo.xml"));
    QVERIFY(writeFile(metainfo, AppMetainfo::text(QStringLiteral("org.example.Demo"), info)));

    const TestProcessResult appstream = runTestProcess(QStringLiteral("appstreamcli"),
        { QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"),
            QStringLiteral("--no-color"), metainfo },
        QString(), { { QStringLiteral("LANG"), QStringLiteral("C.UTF-8") } },
        QProcess::MergedChannels);
    QVERIFY(appstream.ran);
    const QString report = QString::fromUtf8(appstream.out + "\n" + readFile(metainfo));
    const QRegularExpression issue(QStringLiteral("^([EWI]): [^:]+:\\d+: (\\S+)(?: (.*))?$"),
        QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = issue.globalMatch(QString::fromUtf8(appstream.out));
    int issues = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        ++issues;
        const bool pastDeveloper = m.captured(1) == QLatin1String("I")
            && m.captured(2) == QLatin1String("unknown-tag")
            && m.captured(3) == QLatin1String("developer");
        const bool shortDescription = m.captured(1) == QLatin1String("I")
            && m.captured(2) == QLatin1String("description-first-para-too-short");
        QVERIFY2(pastDeveloper || shortDescription, qPrintable(report));
    }
    // Failing only for the issues let through above.
    QVERIFY2(appstream.exitCode == 0 || issues > 0, qPrintable(report));
}

QTEST_GUILESS_MAIN(TestDesktopFilesPeer)
#include "tst_desktopfilespeer.moc"
