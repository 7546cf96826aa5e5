// `cmake --install` into a fresh prefix, then the installed desktop files checked by the
// desktop's own validators and against each other.
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString appId = QStringLiteral(CF_APP_ID);

QString desktopFile()
{
    return QStringLiteral("share/applications/") + appId + ".desktop";
}
QString metainfoFile()
{
    return QStringLiteral("share/metainfo/") + appId + ".metainfo.xml";
}

// The value of `key` in the [Desktop Entry] group.
QString desktopValue(const QByteArray &entry, const QString &key)
{
    const QRegularExpression line(
        QStringLiteral("^%1=(.*)$").arg(key), QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(entry)).captured(1);
}

// The text of the first element named `element` with the given attribute (if any).
QString xmlText(const QByteArray &xml, const QString &element, const QString &attribute = {})
{
    const QRegularExpression tag(
        QStringLiteral("<%1%2>([^<]*)</%1>")
            .arg(element, attribute.isEmpty() ? QString() : QLatin1Char(' ') + attribute));
    return tag.match(QString::fromUtf8(xml)).captured(1);
}

} // namespace

class TestDesktopInstall : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void installsFile_data();
    void installsFile();
    void validatorAccepts_data();
    void validatorAccepts();
    void entriesNameInstalledFiles();

private:
    QTemporaryDir m_dir;
    QString m_root; // what a package would unpack at /
    QString m_prefix; // m_root/usr
};

void TestDesktopInstall::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    m_prefix = m_root + QStringLiteral("/usr");

    QProcess install;
    install.setProgram(QStringLiteral(CF_CMAKE));
    install.setArguments({ QStringLiteral("--install"), QStringLiteral(CF_BINARY_DIR),
        QStringLiteral("--prefix"), m_prefix });
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start();
    QVERIFY2(install.waitForStarted(30000), qPrintable(install.errorString()));
    QVERIFY(install.waitForFinished(300000));
    const QByteArray log = install.readAll();
    QVERIFY2(install.exitStatus() == QProcess::NormalExit, log.constData());
    QVERIFY2(install.exitCode() == 0, log.constData());
}

void TestDesktopInstall::installsFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<QSize>("imageSize");

    QTest::newRow("program") << QStringLiteral("bin/crateforge") << true << QSize();
    QTest::newRow("desktop entry") << desktopFile() << false << QSize();
    QTest::newRow("metainfo") << metainfoFile() << false << QSize();
    QTest::newRow("hicolor 256x256 icon") << QStringLiteral("share/icons/hicolor/256x256/apps/")
            + appId + ".png" << false << QSize(256, 256);
    QTest::newRow("hicolor scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/")
            + appId + ".svg" << false << QSize();
}

void TestDesktopInstall::installsFile()
{
    QFETCH(QString, path);
    QFETCH(bool, executable);
    QFETCH(QSize, imageSize);

    const QFileInfo file(m_prefix + QLatin1Char('/') + path);
    QVERIFY2(file.isFile(), qPrintable(file.filePath()));
    QVERIFY(file.size() > 0);
    QCOMPARE(file.isExecutable(), executable);
    if (imageSize.isValid()) {
        const QImage image(file.filePath());
        QCOMPARE(image.size(), imageSize);
        QVERIFY(image.hasAlphaChannel());
    }
}

void TestDesktopInstall::validatorAccepts_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silent");

    // "%root" stands for the install root.
    QTest::newRow("desktop-file-validate") << QStringLiteral("desktop-file-validate")
                                           << QStringList { "%root/usr/" + desktopFile() } << true;
    QTest::newRow("appstreamcli validate")
        << QStringLiteral("appstreamcli")
        << QStringList { QStringLiteral("validate"), QStringLiteral("--no-net"),
               "%root/usr/" + metainfoFile() }
        << false;
    // The whole tree: the metainfo together with the desktop entry and icon it refers to.
    QTest::newRow("appstreamcli validate-tree")
        << QStringLiteral("appstreamcli")
        << QStringList { QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
               QStringLiteral("%root") }
        << false;
}

void TestDesktopInstall::validatorAccepts()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(bool, silent);

    arguments.replaceInStrings(QRegularExpression(QStringLiteral("^%root")), m_root);
    QProcess validator;
    validator.setProgram(program);
    validator.setArguments(arguments);
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start();
    QVERIFY2(validator.waitForStarted(30000), qPrintable(validator.errorString()));
    QVERIFY(validator.waitForFinished(120000));
    const QByteArray report = validator.readAll();
    QVERIFY2(validator.exitStatus() == QProcess::NormalExit, report.constData());
    QVERIFY2(validator.exitCode() == 0, report.constData());
    // desktop-file-validate exits 0 even when it has hints or warnings to give.
    if (silent)
        QVERIFY2(report.trimmed().isEmpty(), report.constData());
}

void TestDesktopInstall::entriesNameInstalledFiles()
{
    const QByteArray entry = readFile(m_prefix + QLatin1Char('/') + desktopFile());
    const QByteArray metainfo = readFile(m_prefix + QLatin1Char('/') + metainfoFile());
    QVERIFY(!entry.isEmpty());
    QVERIFY(!metainfo.isEmpty());

    // The launcher starts the installed program, found on PATH by its bare name.
    const QString exec = desktopValue(entry, QStringLiteral("Exec"));
    QCOMPARE(exec, QStringLiteral("crateforge"));
    QVERIFY(QFileInfo(m_prefix + QStringLiteral("/bin/") + exec).isExecutable());

    // The icon is looked up by name in the hicolor theme.
    const QString icon = desktopValue(entry, QStringLiteral("Icon"));
    QCOMPARE(icon, appId);
    QVERIFY(QFileInfo::exists(
        m_prefix + QStringLiteral("/share/icons/hicolor/256x256/apps/") + icon + ".png"));

    QCOMPARE(xmlText(metainfo, QStringLiteral("id")), appId);
    QCOMPARE(xmlText(metainfo, QStringLiteral("launchable"), QStringLiteral("type=\"desktop-id\"")),
        QFileInfo(desktopFile()).fileName());
    QCOMPARE(xmlText(metainfo, QStringLiteral("binary")), exec);
    QVERIFY2(metainfo.contains("<release version=\"" CF_VERSION "\""), metainfo.constData());
}

QTEST_GUILESS_MAIN(TestDesktopInstall)
#include "tst_desktopinstall.moc"
