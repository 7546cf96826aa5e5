// What a screen reader reads of the real wizard: the test runs the wizard on a private X
// server with its own session bus, so that Qt's AT-SPI bridge serves the accessibility bus,
// and reads the tree over AT-SPI from another process (atspitree.py), page by page. Every
// field the user can reach must have a name; a line edit that reads out as plain "text" or
// a button that reads out as a glyph fails.
//
// The program runs twice: the first run starts the X server and the session bus, then runs
// itself again inside them, since a Qt application binds to its display and bus when it starts.
#include "aboutwindow.h"
#include "buildwizard.h"
#include "dialogconfigmodule.h"
#include "faketool.h"
#include "wizardtestsupport.h"
#include "xvfbserver.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

const char innerRunVariable[] = "CF_ACCESSIBILITY_INNER_RUN";

// One element of the accessibility tree as atspitree.py prints it.
struct Element {
    QString role;
    QString name;
    QStringList labelledBy;
    bool showing = false;

    // What a screen reader announces for the field: its name, else the label it is labelled
    // by. A combo box's name is its current item; its caption is the label it is labelled by.
    QString caption() const
    {
        if (!name.isEmpty() && role != QLatin1String("combo box"))
            return name;
        for (const QString &label : labelledBy) {
            if (!label.isEmpty())
                return label;
        }
        return name;
    }
    QString describe() const { return role + QStringLiteral(" \"") + caption() + '"'; }
};

// The roles of the elements a user fills in or presses.
bool isField(const QString &role)
{
    static const QStringList fields = { QStringLiteral("text"), QStringLiteral("password text"),
        QStringLiteral("entry"), QStringLiteral("combo box"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("push button"),
        QStringLiteral("toggle button"), QStringLiteral("spin button"), QStringLiteral("table") };
    return fields.contains(role);
}

// Reads this process's accessibility tree over AT-SPI. The event loop runs meanwhile, since
// the bridge answers the reader's calls from it. The first reading may come before the
// bridge has registered the application with the bus; it is then repeated.
QList<Element> readTree(QString *error)
{
    QElapsedTimer clock;
    clock.start();
    while (true) {
        QProcess reader;
        reader.setProgram(QStringLiteral(CF_SOURCE_DIR "/tests/desktop/atspitree.py"));
        reader.setArguments({ QString::number(QCoreApplication::applicationPid()) });
        QEventLoop loop;
        QObject::connect(&reader, SIGNAL(finished(int, QProcess::ExitStatus)), &loop, SLOT(quit()));
        QObject::connect(
            &reader, SIGNAL(errorOccurred(QProcess::ProcessError)), &loop, SLOT(quit()));
        QTimer::singleShot(60000, &loop, SLOT(quit()));
        reader.start();
        loop.exec();
        if (reader.state() != QProcess::NotRunning) {
            reader.kill();
            reader.waitForFinished(30000);
            *error = QStringLiteral("the AT-SPI reader did not end");
            return {};
        }
        const QByteArray err = reader.readAllStandardError();
        if (reader.exitStatus() == QProcess::NormalExit && reader.exitCode() == 0) {
            QList<Element> elements;
            const QList<QByteArray> lines = reader.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                if (object.isEmpty())
                    continue;
                Element element;
                element.role = object.value(QStringLiteral("role")).toString();
                element.name = object.value(QStringLiteral("name")).toString();
                const QVariantList labels
                    = object.value(QStringLiteral("labelledBy")).toArray().toVariantList();
                for (const QVariant &label : labels)
                    element.labelledBy << label.toString();
                element.showing = object.value(QStringLiteral("showing")).toBool();
                elements << element;
            }
            return elements;
        }
        // The accessibility bus is started on demand: on a busy machine its launcher may not
        // answer the reader's first call in time, and libatspi then gives up and aborts. That,
        // like an application not registered yet, is worth another try.
        const bool busNotUp = err.contains("accessibility bus");
        if (clock.elapsed() > 60000
            || (!busNotUp
                && (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 1))) {
            *error = QStringLiteral("the AT-SPI reader failed: ") + reader.errorString()
                + QLatin1Char(' ') + QString::fromLocal8Bit(err);
            return {};
        }
        QTest::qWait(200);
    }
}

// The fields on screen that a screen reader cannot name, and the captions of all fields on
// screen.
void inspect(const QList<Element> &tree, QStringList *unnamed, QStringList *captions)
{
    for (const Element &element : tree) {
        if (!element.showing || !isField(element.role))
            continue;
        if (element.caption().trimmed().isEmpty())
            *unnamed << element.role;
        else
            *captions << element.describe();
    }
}

// Starts a session bus of its own for the inner run and stops it with the object. The
// accessibility bus is started by it on demand (at-spi-bus-launcher is D-Bus activated).
class SessionBus {
public:
    ~SessionBus()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30000)) {
                m_process.kill();
                m_process.waitForFinished(30000);
            }
        }
    }
    bool start(QString *address)
    {
        m_process.setProgram(QStringLiteral("dbus-daemon"));
        m_process.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1") });
        m_process.start();
        if (!m_process.waitForStarted(30000))
            return false;
        QByteArray out;
        while (!out.contains('\n') && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(30000);
            out += m_process.readAllStandardOutput();
        }
        *address = QString::fromLocal8Bit(out.trimmed());
        return !address->isEmpty();
    }

private:
    QProcess m_process;
};

// The first run: an X server, a session bus and a private runtime folder (the accessibility
// bus puts its socket there), then the test itself inside them.
int runInside(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    XvfbServer xvfb;
    if (!xvfb.start()) {
        std::fprintf(stderr, "tst_accessibility: %s\n", qPrintable(xvfb.errorString()));
        return 1;
    }
    QTemporaryDir runtimeDir;
    SessionBus bus;
    QString busAddress;
    if (!runtimeDir.isValid() || !bus.start(&busAddress)) {
        std::fprintf(stderr, "tst_accessibility: cannot start a session bus\n");
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE",
             "QT_ACCESSIBILITY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS" })
        env.remove(QString::fromLatin1(name));
    env = xvfb.clientEnvironment(env);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir.path());
    // Qt serves the accessibility bus only when a screen reader is said to run, or with this.
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.insert(QString::fromLatin1(innerRunVariable), QStringLiteral("1"));

    QProcess inner;
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::ForwardedChannels);
    inner.setProgram(QCoreApplication::applicationFilePath());
    inner.setArguments(QCoreApplication::arguments().mid(1));
    inner.start();
    if (!inner.waitForStarted(30000) || !inner.waitForFinished(-1)) {
        std::fprintf(stderr, "tst_accessibility: %s\n", qPrintable(inner.errorString()));
        return 1;
    }
    return inner.exitStatus() == QProcess::NormalExit ? inner.exitCode() : 1;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyFieldIsNamed_data();
    void everyFieldIsNamed();

private:
    // Brings the wizard to the state a row reads; the rows come in the order of a walk.
    bool reach(const QString &state);

    TempWalkFixture m_fixture;
    ModalAnswerer m_answerer;
    BuildWizard m_wizard;
    QList<Element> m_dialogTree; // the source dialog, read while it was open
    QString m_dialogError;
};

void TestAccessibility::initTestCase()
{
    QVERIFY(m_fixture.create());
    // Long enough for the progress page to be read while the build runs.
    FakeTool::configure(m_fixture.fakeBuilder,
        { { QStringLiteral("record"), m_fixture.record },
            { QStringLiteral("sleep-ms"), QStringLiteral("15000") } });
}

void TestAccessibility::everyFieldIsNamed_data()
{
    QTest::addColumn<QString>("state");
    // Fields that must be on screen under these captions: proof that the page was read.
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("welcome") << QStringLiteral("welcome")
                             << QStringList { QStringLiteral("push button \"About Crateforge\"") };
    QTest::newRow("about window") << QStringLiteral("about")
                                  << QStringList { QStringLiteral("push button \"Close\"") };
    QTest::newRow("project") << QStringLiteral("project")
                             << QStringList {
                                    QStringLiteral("text \"Select a Qt project, its qmake project "
                                                   "file (.pro) or its CMakeLists.txt :\""),
                                    QStringLiteral("push button \"Choose the project file\""),
                                };
    QTest::newRow("build path")
        << QStringLiteral("build path")
        << QStringList { QStringLiteral("text \"Select build path (working directory) :\""),
               QStringLiteral("push button \"Choose the build path\""),
               QStringLiteral("check box \"Build self-installing executable\"") };
    QTest::newRow("configuration: application")
        << QStringLiteral("application")
        << QStringList { QStringLiteral("text \"Application ID :\""),
               QStringLiteral("text \"Executing command :\""),
               QStringLiteral("text \"Own name in sandbox :\""),
               QStringLiteral("text \"Display name :\""), QStringLiteral("text \"Summary :\""),
               QStringLiteral("text \"Icon :\""), QStringLiteral("combo box \"Category :\""),
               QStringLiteral("combo box \"Licence :\""),
               QStringLiteral("text \"Compiler flags :\""),
               QStringLiteral("text \"Linker flags :\"") };
    QTest::newRow("configuration: modules")
        << QStringLiteral("modules")
        << QStringList { QStringLiteral("push button \"Add source\""),
               QStringLiteral("push button \"Edit source\""),
               QStringLiteral("push button \"Remove source\""),
               QStringLiteral("table \"Module list\"") };
    QTest::newRow("source dialog")
        << QStringLiteral("source dialog")
        << QStringList { QStringLiteral("combo box \"Source type :\""),
               QStringLiteral("text \"Location :\""),
               // the project's own source is a git source: the version is its branch
               QStringLiteral("text \"Branch :\""), QStringLiteral("text \"Commands :\"") };
    QTest::newRow("configuration: environment")
        << QStringLiteral("environment")
        << QStringList { QStringLiteral("combo box \"Runtime :\""),
               QStringLiteral("combo box \"SDK : \""), QStringLiteral("combo box \"Version :\""),
               QStringLiteral("text \"Runtime repository :\""),
               QStringLiteral("radio button \"Install for all users\"") };
    QTest::newRow("configuration: permissions")
        << QStringLiteral("permissions")
        << QStringList { QStringLiteral("combo box \"Every file on this computer:\""),
               QStringLiteral("combo box \"Documents:\""),
               QStringLiteral("check box \"Shows a tray icon\""),
               QStringLiteral("check box \"Sound\"") };
    QTest::newRow("progress") << QStringLiteral("progress")
                              << QStringList { QStringLiteral("push button \"Show details\"") };
    QTest::newRow("progress details") << QStringLiteral("progress details")
                                      << QStringList { QStringLiteral("text \"Build log\""),
                                             QStringLiteral("push button \"Hide details\"") };
    QTest::newRow("finish") << QStringLiteral("finish") << QStringList();
}

bool TestAccessibility::reach(const QString &state)
{
    auto *tabs = findChildOf<QTabWidget>(&m_wizard, QStringLiteral("tabConfig"));
    if (state == QLatin1String("welcome")) {
        m_wizard.show();
        return QTest::qWaitForWindowExposed(&m_wizard);
    }
    if (state == QLatin1String("about")) {
        findChildOf<QPushButton>(&m_wizard, QStringLiteral("buttonAbout"))->click();
        auto *about = m_wizard.findChild<AboutWindow *>();
        return about && QTest::qWaitForWindowExposed(about);
    }
    if (state == QLatin1String("project")) {
        if (auto *about = m_wizard.findChild<AboutWindow *>())
            about->reject();
        BuildWizardTestAccess::setRuntimeRoot(&m_wizard, m_fixture.runtimeRoot);
        m_wizard.next();
        m_answerer.expectFileDialog(m_fixture.proFile);
        findChildOf<QPushButton>(&m_wizard, QStringLiteral("pushButton"))->click();
        return m_wizard.currentId() == 1;
    }
    if (state == QLatin1String("build path")) {
        m_wizard.next();
        m_answerer.expectFileDialog(m_fixture.buildPath);
        findChildOf<QPushButton>(&m_wizard, QStringLiteral("pushButton_2"))->click();
        return m_wizard.currentId() == 2;
    }
    if (state == QLatin1String("application")) {
        m_wizard.next();
        tabs->setCurrentIndex(0);
        return m_wizard.currentId() == 3;
    }
    if (state == QLatin1String("modules")) {
        tabs->setCurrentIndex(1);
        findChildOf<QTableWidget>(&m_wizard, QStringLiteral("tableModule"))->selectRow(0);
        return true;
    }
    if (state == QLatin1String("source dialog")) {
        // The dialog is modal: it is read while it is open, then closed.
        m_answerer.expect([this](QWidget *dialog) {
            m_dialogTree = readTree(&m_dialogError);
            if (auto *plain = qobject_cast<QDialog *>(dialog))
                plain->reject();
        });
        findChildOf<QPushButton>(&m_wizard, QStringLiteral("buttonModuleConfig"))->click();
        return m_answerer.pending() == 0;
    }
    if (state == QLatin1String("environment")) {
        tabs->setCurrentIndex(2);
        return true;
    }
    if (state == QLatin1String("permissions")) {
        tabs->setCurrentIndex(3);
        return true;
    }
    if (state == QLatin1String("progress")) {
        tabs->setCurrentIndex(0);
        WizardWalk::startBuild(&m_wizard, m_fixture);
        return m_wizard.currentId() == 4;
    }
    if (state == QLatin1String("progress details")) {
        findChildOf<QPushButton>(&m_wizard, QStringLiteral("buttonShowProgressDetails"))->click();
        return m_wizard.currentId() == 4;
    }
    if (state == QLatin1String("finish"))
        return WizardWalk::waitForFinishPage(&m_wizard);
    return false;
}

void TestAccessibility::everyFieldIsNamed()
{
    QFETCH(QString, state);
    QFETCH(QStringList, expected);

    QVERIFY2(reach(state), qPrintable(QStringLiteral("cannot reach ") + state));
    QString error;
    QList<Element> tree;
    if (state == QLatin1String("source dialog")) {
        tree = m_dialogTree;
        error = m_dialogError;
    } else {
        tree = readTree(&error);
    }
    QVERIFY2(!tree.isEmpty(), qPrintable(error));

    QStringList unnamed;
    QStringList captions;
    inspect(tree, &unnamed, &captions);
    const QString seen = captions.join(QStringLiteral("; "));
    QVERIFY2(unnamed.isEmpty(),
        qPrintable(QStringLiteral("fields without a name: %1 (named: %2)")
                       .arg(unnamed.join(QStringLiteral(", ")), seen)));
    for (const QString &field : expected)
        QVERIFY2(
            captions.contains(field), qPrintable(field + QStringLiteral(" not among: ") + seen));
    QVERIFY(m_answerer.unexpected().isEmpty());
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty(innerRunVariable))
        return runInside(argc, argv);
    // Qt's own file dialog, whatever the desktop, so that the test can answer it.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    TestAccessibility test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
