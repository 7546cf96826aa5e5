// The real program under a real X server: it starts, shows the wizard's window and ends with
// status 0 when the window is closed the way a window manager closes it.
#include "testprocess.h"
#include "xvfbserver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Runs a short-lived X client on the given display to its end.
TestProcessResult runClient(const QString &display, const QString &program, const QStringList &args)
{
    return runTestProcess(program, args, QString(), { { QStringLiteral("DISPLAY"), display } },
        QProcess::SeparateChannels, 60000);
}

// The ids of the windows titled `title`, from the server's whole window tree.
QStringList windowsTitled(const QString &display, const QString &title)
{
    const TestProcessResult tree = runClient(
        display, QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
    if (!tree.succeeded())
        return {};
    const QRegularExpression line(
        QStringLiteral("^\\s*(0x[0-9a-f]+) \"%1\":").arg(QRegularExpression::escape(title)),
        QRegularExpression::MultilineOption);
    QStringList ids;
    auto it = line.globalMatch(QString::fromLocal8Bit(tree.out));
    while (it.hasNext())
        ids << it.next().captured(1);
    return ids;
}

bool isViewable(const QString &display, const QString &window)
{
    const TestProcessResult info
        = runClient(display, QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    return info.succeeded() && info.out.contains("Map State: IsViewable");
}

// A window's size on the screen, in the screen's pixels, from xwininfo; invalid when unknown.
QSize windowSize(const QString &display, const QString &window)
{
    const TestProcessResult info
        = runClient(display, QStringLiteral("xwininfo"), { QStringLiteral("-id"), window });
    const QRegularExpression width(
        QStringLiteral("^\\s*Width: (\\d+)$"), QRegularExpression::MultilineOption);
    const QRegularExpression height(
        QStringLiteral("^\\s*Height: (\\d+)$"), QRegularExpression::MultilineOption);
    const QString text = QString::fromLocal8Bit(info.out);
    const QRegularExpressionMatch w = width.match(text), h = height.match(text);
    if (!info.succeeded() || !w.hasMatch() || !h.hasMatch())
        return QSize();
    return QSize(w.captured(1).toInt(), h.captured(1).toInt());
}

// The first window titled `title` that is mapped and viewable, or an empty text.
QString viewableWindow(const QString &display, const QString &title)
{
    const QStringList ids = windowsTitled(display, title);
    for (const QString &id : ids) {
        if (isViewable(display, id))
            return id;
    }
    return {};
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsShowsWizardAndQuitsWhenClosed_data();
    void startsShowsWizardAndQuitsWhenClosed();

private:
    // Starts the program on display with the given settings, checks its window, measures it
    // into *size and closes it as a window manager does.
    void showAndClose(const QString &display, const QStringList &environment, QSize *size);

    XvfbServer m_xvfb;
    XvfbServer m_denseScreen; // twice the usual density: 192 dots per inch
    QSize m_plainSize; // the window on m_xvfb without any setting, once measured
};

void TestStartup::initTestCase()
{
    QVERIFY2(m_xvfb.start(), qPrintable(m_xvfb.errorString()));
    m_denseScreen.setDotsPerInch(192);
    QVERIFY2(m_denseScreen.start(), qPrintable(m_denseScreen.errorString()));
}

void TestStartup::startsShowsWizardAndQuitsWhenClosed_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("dense"); // on the screen of twice the usual density
    // The window's width and height on the screen, against the plain desktop's.
    QTest::addColumn<double>("scale");

    QTest::newRow("plain desktop") << QStringList() << false << 1.0;
    QTest::newRow("scale factor 2")
        << QStringList { QStringLiteral("QT_SCALE_FACTOR=2") } << false << 2.0;
    QTest::newRow("per-screen scale factor")
        << QStringList { QStringLiteral("QT_SCREEN_SCALE_FACTORS=1.5") } << false << 1.5;
    QTest::newRow("dense screen") << QStringList() << true << 2.0;
    // The factor the user set is the whole scale, not one on top of the screen's density.
    QTest::newRow("dense screen, scale factor 2")
        << QStringList { QStringLiteral("QT_SCALE_FACTOR=2") } << true << 2.0;
}

void TestStartup::startsShowsWizardAndQuitsWhenClosed()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, dense);
    QFETCH(double, scale);

    if (!m_plainSize.isValid()) {
        showAndClose(m_xvfb.display(), {}, &m_plainSize);
        if (QTest::currentTestFailed())
            return;
    }
    QSize size;
    showAndClose(dense ? m_denseScreen.display() : m_xvfb.display(), environment, &size);
    if (QTest::currentTestFailed())
        return;
    // About `scale` times as wide and as high: a pixel or two of rounding either way.
    const auto near = [scale](int actual, int plain) {
        return qAbs(actual - scale * plain) <= 0.02 * scale * plain + 2;
    };
    QVERIFY2(near(size.width(), m_plainSize.width()) && near(size.height(), m_plainSize.height()),
        qPrintable(QStringLiteral("%1x%2 on the screen, the plain window %3x%4, expected %5 times")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(m_plainSize.width())
                       .arg(m_plainSize.height())
                       .arg(scale)));
}

void TestStartup::showAndClose(const QString &display, const QStringList &environment, QSize *size)
{
    const QString title = QStringLiteral("Crateforge");
    QVERIFY2(windowsTitled(display, title).isEmpty(), "a wizard of an earlier run is still there");

    // Both servers give their clients the same settings; DISPLAY names the one asked for.
    QProcessEnvironment env = m_xvfb.clientEnvironment(QProcessEnvironment::systemEnvironment());
    env.insert(QStringLiteral("DISPLAY"), display);
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_SCALE_FACTOR"));
    env.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    env.remove(QStringLiteral("QT_AUTO_SCREEN_SCALE_FACTOR"));
    for (const QString &setting : environment)
        env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProgram(QStringLiteral(CF_CRATEFORGE));
    app.start();
    QVERIFY2(app.waitForStarted(30000), qPrintable(app.errorString()));
    auto stopApp = qScopeGuard([&app] {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(30000);
        }
    });

    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(
        app.state() != QProcess::Running || !(window = viewableWindow(display, title)).isEmpty(),
        60000);
    QVERIFY2(app.state() == QProcess::Running,
        qPrintable(QStringLiteral("the program ended before showing its window: ")
            + QString::fromLocal8Bit(app.readAllStandardError())));

    *size = windowSize(display, window);
    QVERIFY2(size->isValid(), qPrintable(window));

    // The window icon comes from the program's resources; a missing resource leaves none.
    const TestProcessResult icon = runClient(display, QStringLiteral("xprop"),
        { QStringLiteral("-id"), window, QStringLiteral("_NET_WM_ICON") });
    QVERIFY(icon.succeeded());
    QVERIFY2(icon.out.startsWith("_NET_WM_ICON(CARDINAL) = "), icon.out.constData());

    const TestProcessResult close = runClient(display, QStringLiteral(CF_WMDELETE), { window });
    QVERIFY2(close.succeeded(), close.err.constData());

    QTRY_VERIFY_WITH_TIMEOUT(app.state() == QProcess::NotRunning, 60000);
    const QByteArray err = app.readAllStandardError();
    QVERIFY2(app.exitStatus() == QProcess::NormalExit, err.constData());
    QVERIFY2(app.exitCode() == 0, err.constData());
    QVERIFY(windowsTitled(display, title).isEmpty());
    // A signal, slot or form slot that does not match is only reported as a warning at run time.
    QVERIFY2(!err.contains("QObject::connect") && !err.contains("QMetaObject::connectSlotsByName"),
        err.constData());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
