#include "aboutwindow.h"
#include "buildwizard.h"
#include "faketool.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <functional>

// What a row puts where the wizard looks for flatpak-builder, made in the folder dir;
// returns that path, empty when it could not be made.
using ToolAt = std::function<QString(const QString &dir)>;
Q_DECLARE_METATYPE(ToolAt)

// The wizard's frame: its widget tree, page navigation with the tool check and the
// silent returns, and the About window.
class tst_BuildWizard : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void widgetTree_data();
    void widgetTree();
    void textsAreWholeAtFirstSize_data();
    void textsAreWholeAtFirstSize();
    void windowAndPages();
    void moduleTableHeader();

    void toolCheckWithRealFlatpakBuilder();
    void toolCheckFailure_data();
    void toolCheckFailure();
    void emptyProjectReturnsToProjectPage();
    void emptyBuildPathReturnsToBuildPathPage();
    void incompleteConfigStaysOnConfigPage_data();
    void incompleteConfigStaysOnConfigPage();
    void backIsDisabledOnceTheBuildStarts();

    void linksWorkFromTheKeyboard();
    void configTabTitlesAreWholeAtFirstSize();
    void fieldTextsAreWholeAtFirstSize_data();
    void fieldTextsAreWholeAtFirstSize();
    void longProjectUrlShowsWhole();
    void aboutWindowIsCreatedOnceAndFixed();
};

void tst_BuildWizard::cleanup()
{
    // Every window of a test, dialogs included, has gone with its wizard.
    QTRY_VERIFY2(QApplication::topLevelWidgets().isEmpty(),
        qPrintable(QStringLiteral("%1 top-level widgets left")
                       .arg(QApplication::topLevelWidgets().size())));
}

void tst_BuildWizard::widgetTree_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("property"); // "buddy": the object name of a label's buddy
    QTest::addColumn<QVariant>("expected");

    auto row
        = [](const char *object, const char *cls, const char *property, const QVariant &value) {
              QTest::addRow("%s.%s", object, property)
                  << QString::fromLatin1(object) << QString::fromLatin1(cls)
                  << QString::fromLatin1(property) << value;
          };
    const QVariant linkFlags = int(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

    // What the widgets do rather than how they look; how they look is the business of
    // textsAreWholeAtFirstSize. Paths are shown, never typed; names from a project are
    // plain text; the Modify links open a dialog instead of following their target.
    row("buttonAbout", "QPushButton", "focusPolicy", int(Qt::NoFocus));
    row("textProPath", "QLineEdit", "readOnly", true);
    row("labelChangeSrcDir", "QLabel", "textInteractionFlags", linkFlags);
    row("labelChangeSrcDir", "QLabel", "openExternalLinks", false);
    row("labelSrcDir", "QLabel", "textFormat", int(Qt::PlainText));
    row("textBuildPath", "QLineEdit", "readOnly", true);
    row("labelChangeTargetPath", "QLabel", "textInteractionFlags", linkFlags);
    row("labelChangeTargetPath", "QLabel", "openExternalLinks", false);
    row("labelTargetFile", "QLabel", "textFormat", int(Qt::PlainText));
    row("checkBuildExecutable", "QCheckBox", "checked", false);
    row("tabConfig", "QTabWidget", "currentIndex", 0);
    row("textAppID", "QLineEdit", "readOnly", false);
    row("tableModule", "QTableWidget", "editTriggers", int(QAbstractItemView::NoEditTriggers));
    row("tableModule", "QTableWidget", "selectionBehavior", int(QAbstractItemView::SelectRows));
    row("comboRuntime", "QComboBox", "editable", true);
    row("comboSDK", "QComboBox", "editable", true);
    row("comboRuntimeVer", "QComboBox", "editable", true);
    // The sandbox a desktop application needs, no more: windows, sound and network on; the
    // buses, tray and every folder off until the user asks for them.
    row("checkX11", "QCheckBox", "checked", true);
    row("checkNetwork", "QCheckBox", "checked", true);
    row("checkAudio", "QCheckBox", "checked", true);
    row("checkNotifications", "QCheckBox", "checked", false);
    row("checkTrayIcon", "QCheckBox", "checked", false);
    row("checkSysBus", "QCheckBox", "checked", false);
    for (const char *folder :
        { "Documents", "Pictures", "Music", "Videos", "Download", "Home", "Host" }) {
        const QByteArray box = QByteArray("comboFiles") + folder;
        const QByteArray label = QByteArray("labelFiles") + folder;
        row(box.constData(), "QComboBox", "currentIndex", 0);
        row(label.constData(), "QLabel", "buddy", QString::fromLatin1(box));
    }
    row("labelPermissionWarning", "QLabel", "text", QString());
    // What each permission grants, in its tooltip.
    row("checkX11", "QCheckBox", "toolTip",
        "The packaged application shows its windows through Wayland, and through X11 only on "
        "desktops without Wayland. Qt speaks both.");
    row("checkSysBus", "QCheckBox", "toolTip",
        "The packaged application may talk to every system service on the D-Bus system bus "
        "(network, disks, power).");
    row("checkNetwork", "QCheckBox", "toolTip",
        "The packaged application may reach the local network and the internet.");
    row("checkAudio", "QCheckBox", "toolTip",
        "The packaged application may play and record sound (PulseAudio).");
    // The log is for reading; the details stay hidden until asked for; the finish page's
    // link opens the output folder.
    row("tabProgress", "QStackedWidget", "currentIndex", 0);
    row("textProgressDetails", "QPlainTextEdit", "readOnly", true);
    row("labelBuildResult", "QLabel", "openExternalLinks", true);
    // Each caption names its field: Alt with the caption's letter reaches it, and a screen
    // reader reads the caption as the field's name.
    row("label", "QLabel", "buddy", "textProPath");
    row("label_6", "QLabel", "buddy", "textBuildPath");
    row("label_9", "QLabel", "buddy", "textAppID");
    row("label_14", "QLabel", "buddy", "textExeCmd");
    row("label_15", "QLabel", "buddy", "textOwnName");
    row("labelDisplayName", "QLabel", "buddy", "textDisplayName");
    row("labelSummary", "QLabel", "buddy", "textSummary");
    row("labelIconPath", "QLabel", "buddy", "textIconPath");
    row("labelCategory", "QLabel", "buddy", "comboCategory");
    row("labelLicence", "QLabel", "buddy", "comboLicence");
    row("labelOwnDesktopFile", "QLabel", "buddy", "textOwnDesktopFile");
    row("labelOwnIconName", "QLabel", "buddy", "textOwnIconName");
    row("labelCompilerFlags", "QLabel", "buddy", "textCompilerFlags");
    row("labelLinkerFlags", "QLabel", "buddy", "textLinkerFlags");
    row("label_13", "QLabel", "buddy", "tableModule");
    row("label_10", "QLabel", "buddy", "comboRuntime");
    row("label_11", "QLabel", "buddy", "comboSDK");
    row("label_12", "QLabel", "buddy", "comboRuntimeVer");
    row("labelRuntimeRepoCaption", "QLabel", "buddy", "textRuntimeRepo");
}

void tst_BuildWizard::widgetTree()
{
    QFETCH(QString, object);
    QFETCH(QString, className);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    BuildWizard wizard;
    QWidget *widget = findWidget(&wizard, object);
    QVERIFY2(widget, qPrintable(object));
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), className);
    if (property == QLatin1String("buddy")) {
        QWidget *buddy = static_cast<QLabel *>(widget)->buddy();
        QCOMPARE(buddy ? buddy->objectName() : QString(), expected.toString());
        return;
    }
    QVariant actual = widget->property(qPrintable(property));
    QVERIFY2(actual.isValid(), qPrintable(property));
    // Enumerations and flags are compared by their value.
    if (expected.userType() == QMetaType::Int && actual.userType() != QMetaType::Int) {
        QVERIFY(actual.convert(QMetaType::Int));
    }
    if (expected.userType() == QMetaType::QString)
        actual = actual.toString();
    QCOMPARE(actual, expected);
}

// The texts of the widgets a user sees in window (labels, push buttons, check boxes) that do
// not show whole: wider or taller than the room their widget gives them, or lying partly
// outside the window. Each as "object "text": why".
static QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        QString text;
        QSize needed;
        QSize room = widget->size();
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            text = label->text();
            // A wrapping label may grow downwards only.
            needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                       : label->sizeHint();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            text = button->text();
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = text;
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const bool check = qobject_cast<QCheckBox *>(button) != nullptr;
            if (!check && !qobject_cast<QPushButton *>(button))
                continue;
            // The room the style leaves for the text (and its icon) inside the button.
            room = button->style()
                       ->subElementRect(
                           check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                           &option, button)
                       .size();
            needed = button->fontMetrics().size(Qt::TextShowMnemonic, text);
            if (!option.icon.isNull())
                needed.rwidth() += option.iconSize.width() + 4;
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        const QRect where(widget->mapTo(window, QPoint(0, 0)), widget->size());
        if (needed.width() > room.width() || needed.height() > room.height())
            cut << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                       .arg(widget->objectName(), text)
                       .arg(needed.width())
                       .arg(needed.height())
                       .arg(room.width())
                       .arg(room.height());
        else if (!window->rect().contains(where))
            cut << QStringLiteral("%1 \"%2\": lies partly outside the window")
                       .arg(widget->objectName(), text);
    }
    return cut;
}

void tst_BuildWizard::textsAreWholeAtFirstSize_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab"); // on the configuration page; -1 elsewhere

    QTest::newRow("welcome") << 0 << -1;
    QTest::newRow("project, picked") << 1 << -1;
    QTest::newRow("build path, picked") << 2 << -1;
    for (int tab = 0; tab < 4; ++tab)
        QTest::addRow("configuration, tab %d", tab) << 3 << tab;
    QTest::newRow("building") << 4 << -1;
    QTest::newRow("finished") << 5 << -1;
}

void tst_BuildWizard::textsAreWholeAtFirstSize()
{
    QFETCH(int, page);
    QFETCH(int, tab);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    // The pages before the configuration are seen again with Back, holding what was picked.
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    while (wizard.currentId() > page)
        wizard.back();
    if (tab >= 0)
        findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->setCurrentIndex(tab);
    if (page == 4) {
        // The build page stays only as long as the fake build runs: its layout is settled
        // here, before the event loop can end the build.
        WizardWalk::startBuild(&wizard, fixture);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY2(
            cutTexts(&wizard).isEmpty(), qPrintable(cutTexts(&wizard).join(QLatin1Char('\n'))));
        QCOMPARE(wizard.currentId(), 4);
    } else if (page == 5) {
        WizardWalk::startBuild(&wizard, fixture);
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    }
    QCOMPARE(wizard.currentId(), page);
    if (page != 4)
        QTRY_VERIFY2(
            cutTexts(&wizard).isEmpty(), qPrintable(cutTexts(&wizard).join(QLatin1Char('\n'))));
    if (page == 4)
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::windowAndPages()
{
    BuildWizard wizard;
    QCOMPARE(wizard.objectName(), QStringLiteral("BuildWizard"));
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Crateforge"));
    QCOMPARE(wizard.size(), QSize(400, 308));
    QCOMPARE(wizard.wizardStyle(), QWizard::ClassicStyle);
    QVERIFY(!wizard.windowIcon().isNull());
    auto *about = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonAbout"));
    QVERIFY(!about->icon().isNull());

    const QStringList pageNames = { "wpageWelcom", "wpageOpenProject", "wpageSelBuildDir",
        "wpageConfig", "wpageProcess", "wpageFinish" };
    QCOMPARE(wizard.pageIds(), QList<int>({ 0, 1, 2, 3, 4, 5 }));
    for (int id = 0; id < pageNames.size(); ++id)
        QCOMPARE(wizard.page(id)->objectName(), pageNames.at(id));
    QCOMPARE(wizard.startId(), 0);

    const QStringList tabs = { "tabApplication", "tabModules", "tabEnvironment", "tabPermissions" };
    const QStringList tabTexts = { "Application", "Modules", "Environment", "Permissions" };
    auto *tabConfig = findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"));
    for (int i = 0; i < tabs.size(); ++i) {
        QCOMPARE(tabConfig->widget(i)->objectName(), tabs.at(i));
        QCOMPARE(tabConfig->tabText(i), tabTexts.at(i));
    }
    auto *stack = findChildOf<QStackedWidget>(&wizard, QStringLiteral("tabProgress"));
    QCOMPARE(stack->widget(0)->objectName(), QStringLiteral("pageProgress"));
    QCOMPARE(stack->widget(1)->objectName(), QStringLiteral("pageProgressDetails"));

    auto *srcDir = findChildOf<QLabel>(&wizard, QStringLiteral("labelSrcDir"));
    QVERIFY(srcDir->font().bold());
    auto *link = findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeSrcDir"));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
}

void tst_BuildWizard::moduleTableHeader()
{
    BuildWizard wizard;
    auto *table = findChildOf<QTableWidget>(&wizard, QStringLiteral("tableModule"));
    QStringList labels;
    for (int column = 0; column < table->columnCount(); ++column)
        labels << table->horizontalHeaderItem(column)->text();
    QCOMPARE(labels, QStringList({ "ID", "Type", "Path / URL" }));
    QVERIFY(table->isColumnHidden(0));
    QVERIFY(!table->isColumnHidden(1));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(table->verticalHeader()->isHidden());
}

void tst_BuildWizard::toolCheckWithRealFlatpakBuilder()
{
    QVERIFY2(QFileInfo(QStringLiteral("/usr/bin/flatpak-builder")).isExecutable(),
        "flatpak-builder must be installed");
    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    BuilderInstance &builder = BuildWizardTestAccess::builder(&wizard);
    QCOMPARE(builder.builderToolPath(), QString());

    QSignalSpy pages(&wizard, &QWizard::currentIdChanged);
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);
    QCOMPARE(pages.size(), 1);
    QCOMPARE(builder.builderToolPath(), QStringLiteral("/usr/bin/flatpak-builder"));
    QCOMPARE(builder.flatpakPath(), QStringLiteral("/usr/bin/flatpak"));
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
}

void tst_BuildWizard::toolCheckFailure_data()
{
    QTest::addColumn<ToolAt>("tool");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    const ToolAt missing
        = [](const QString &dir) { return dir + QStringLiteral("/no-such-flatpak-builder"); };
    const ToolAt notExecutable = [](const QString &dir) {
        return writePlainFile(dir + QStringLiteral("/flatpak-builder"));
    };
    const ToolAt hanging = [](const QString &dir) {
        return FakeTool::install(
            dir, QStringLiteral("flatpak-builder"), { { "sleep-ms", "600000" } });
    };

    QTest::newRow("missing") << missing << "Missing component"
                             << "Flatpak-builder isn't detected. Please install flatpak-builder "
                                "and try again.";
    QTest::newRow("not executable")
        << notExecutable << "Component error"
        << "Flatpak-builder cannot be started. Please check if you have the right permission to "
           "run flatpak-builder.";
    QTest::newRow("hanging") << hanging << "Component error"
                             << "Flatpak-builder does not respond: \"flatpak-builder --version\" "
                                "was still running after 5 seconds. Please check your "
                                "flatpak-builder installation and try again.";
}

void tst_BuildWizard::toolCheckFailure()
{
    QFETCH(ToolAt, tool);
    QFETCH(QString, title);
    QFETCH(QString, text);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = tool(dir.path());
    QVERIFY(!path.isEmpty());

    ModalAnswerer answerer;
    answerer.expectMessageBox();
    BuildWizard wizard;
    wizard.show();
    BuildWizardTestAccess::setBuildTools(&wizard, path, QStringLiteral("/usr/bin/flatpak"));
    QSignalSpy pages(&wizard, &QWizard::currentIdChanged);
    wizard.next();

    QCOMPARE(wizard.currentId(), 0);
    QCOMPARE(pages.size(), 2); // into page 1 and straight back
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().at(0).className, QStringLiteral("QMessageBox"));
    QCOMPARE(answerer.seen().at(0).title, title);
    QCOMPARE(answerer.seen().at(0).text, text);
    QVERIFY(answerer.unexpected().isEmpty());
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).builderToolPath(), QString());
    QCOMPARE(BuildWizardTestAccess::builder(&wizard).flatpakPath(), QString());
}

void tst_BuildWizard::emptyProjectReturnsToProjectPage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("record"));
    const QString tool = FakeTool::install(
        dir.path(), QStringLiteral("flatpak-builder"), { { "record", record } });
    QVERIFY(!tool.isEmpty());

    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    BuildWizardTestAccess::setBuildTools(&wizard, tool, QStringLiteral("/usr/bin/flatpak"));
    QSignalSpy pages(&wizard, &QWizard::currentIdChanged);
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);
    wizard.next();
    QCOMPARE(wizard.currentId(), 1);

    // Page 2 was entered; the return to page 1 happened inside that entry, so its
    // signal reached the spy first.
    QList<int> visited;
    for (const QList<QVariant> &signal : qAsConst(pages))
        visited << signal.at(0).toInt();
    QCOMPARE(visited, QList<int>({ 1, 1, 2 }));
    // The tool check ran on both entries into page 1, with "--version" alone.
    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 2);
    for (const FakeTool::Run &run : runs)
        QCOMPARE(run.args, QStringList({ "--version" }));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::emptyBuildPathReturnsToBuildPathPage()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    wizard.next();
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);

    QSignalSpy pages(&wizard, &QWizard::currentIdChanged);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);
    QCOMPARE(pages.size(), 2); // page 3, and back to page 2 from inside its entry
    QCOMPARE(pages.at(0).at(0).toInt(), 2);
    QCOMPARE(pages.at(1).at(0).toInt(), 3);
    // Page 3's proposals were not made on the way through.
    QCOMPARE(findChildOf<QTableWidget>(&wizard, QStringLiteral("tableModule"))->rowCount(), 0);
    QVERIFY(BuildWizardTestAccess::builder(&wizard).getModuleList().isEmpty());
    QCOMPARE(answerer.pending(), 0);
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::incompleteConfigStaysOnConfigPage_data()
{
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<bool>("staysOnPage3");
    QTest::newRow("application ID") << "textAppID" << true;
    QTest::newRow("runtime") << "comboRuntime" << true;
    QTest::newRow("SDK") << "comboSDK" << true;
    QTest::newRow("version") << "comboRuntimeVer" << false;
    QTest::newRow("command") << "textExeCmd" << false;
}

void tst_BuildWizard::incompleteConfigStaysOnConfigPage()
{
    QFETCH(QString, emptied);
    QFETCH(bool, staysOnPage3);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));

    QWidget *field = findWidget(&wizard, emptied);
    if (auto *line = qobject_cast<QLineEdit *>(field))
        line->clear();
    else
        qobject_cast<QComboBox *>(field)->setEditText(QString());

    WizardWalk::startBuild(&wizard, fixture);
    if (staysOnPage3) {
        QCOMPARE(wizard.currentId(), 3);
        QVERIFY(!QFile::exists(fixture.buildPath + QStringLiteral("/manifest.json")));
        QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
    } else {
        QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    }
    QVERIFY2(answerer.unexpected().isEmpty(), qPrintable(answerer.unexpected().join('\n')));
}

void tst_BuildWizard::backIsDisabledOnceTheBuildStarts()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    // flatpak-builder takes its time, so that page 4 can be looked at.
    FakeTool::configure(fixture.fakeBuilder, { { "sleep-ms", "1500" } });

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QVERIFY(wizard.button(QWizard::BackButton)->isEnabled());
    WizardWalk::startBuild(&wizard, fixture);
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    QVERIFY(WizardWalk::waitForFinishPage(&wizard));
    QVERIFY(!wizard.button(QWizard::BackButton)->isEnabled());
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::configTabTitlesAreWholeAtFirstSize()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    auto *tabs = findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"));
    QTabBar *bar = tabs->tabBar();
    QTRY_VERIFY(bar->isVisible() && bar->width() > 0);
    // The window as the wizard sized it itself: every title whole, in the bar and in the window.
    const QRect window = wizard.rect();
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        QVERIFY2(bar->rect().contains(tab),
            qPrintable(QStringLiteral("tab %1 (%2) lies outside the tab bar")
                           .arg(i)
                           .arg(bar->tabText(i))));
        QVERIFY2(window.contains(QRect(bar->mapTo(&wizard, tab.topLeft()), tab.size())),
            qPrintable(
                QStringLiteral("tab %1 (%2) lies outside the window").arg(i).arg(bar->tabText(i))));
        const int textWidth = bar->fontMetrics().horizontalAdvance(bar->tabText(i));
        QVERIFY2(tab.width() > textWidth,
            qPrintable(QStringLiteral("tab %1 (%2) is narrower than its title")
                           .arg(i)
                           .arg(bar->tabText(i))));
    }
    // No scroll arrows: they would mean a title is out of sight.
    const QList<QToolButton *> arrows = bar->findChildren<QToolButton *>();
    for (QToolButton *arrow : arrows)
        QVERIFY(!arrow->isVisible());
    QVERIFY(answerer.unexpected().isEmpty());
}

// The texts of the fields a user sees in window, values and placeholders, that are wider
// than the room their field gives them at its present size; each as "object "text": why".
static QStringList cutFieldTexts(QWidget *window)
{
    QStringList cut;
    auto check = [&cut](QWidget *field, const QString &text, int room) {
        const int needed = field->fontMetrics().horizontalAdvance(text);
        if (!text.isEmpty() && needed > room)
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4")
                       .arg(
                           field->parentWidget() && qobject_cast<QComboBox *>(field->parentWidget())
                               ? field->parentWidget()->objectName()
                               : field->objectName(),
                           text)
                       .arg(needed)
                       .arg(room);
    };
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            // The room QLineEdit draws text in: inside its frame and text margins, less
            // the two pixels it keeps on either side and the overhang of the font's widest
            // left bearing, which it keeps free before a placeholder.
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->hasFrame()
                ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                : 0;
            const QRect contents
                = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            const QMargins margins = edit->textMargins();
            const int room = contents.width() - margins.left() - margins.right() - 4
                - qMax(0, -edit->fontMetrics().minLeftBearing());
            check(edit, edit->text(), room);
            check(edit, edit->placeholderText(), room);
        } else if (auto *combo = qobject_cast<QComboBox *>(widget)) {
            if (combo->isEditable())
                continue; // its line edit is a field of its own
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = false;
            option.frame = combo->hasFrame();
            option.currentText = combo->currentText();
            const QRect field = combo->style()->subControlRect(
                QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            check(combo, combo->currentText(), field.width());
        }
    }
    return cut;
}

void tst_BuildWizard::fieldTextsAreWholeAtFirstSize_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("tab"); // on the configuration page; -1 elsewhere

    QTest::newRow("project, picked") << 1 << -1;
    QTest::newRow("build path, picked") << 2 << -1;
    QTest::newRow("configuration, Application") << 3 << 0;
    QTest::newRow("configuration, Modules") << 3 << 1;
    QTest::newRow("configuration, Environment") << 3 << 2;
    QTest::newRow("configuration, Permissions") << 3 << 3;
}

// The window as the wizard sized it itself shows every field's value and placeholder whole:
// the fields the wizard filled, and the hints of those it left empty.
void tst_BuildWizard::fieldTextsAreWholeAtFirstSize()
{
    QFETCH(int, page);
    QFETCH(int, tab);

    TempWalkFixture fixture;
    QVERIFY(fixture.create());
    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // Emptied, so that the placeholders show.
    for (const char *name : { "textIconPath", "textCompilerFlags", "textLinkerFlags" })
        findChildOf<QLineEdit>(&wizard, QString::fromLatin1(name))->clear();
    while (wizard.currentId() > page)
        wizard.back();
    if (tab >= 0)
        findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->setCurrentIndex(tab);
    QCOMPARE(wizard.currentId(), page);
    QTRY_VERIFY2(cutFieldTexts(&wizard).isEmpty(),
        qPrintable(cutFieldTexts(&wizard).join(QStringLiteral("; "))));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::longProjectUrlShowsWhole()
{
    // A git URL far wider than the module table's column.
    TempWalkFixture fixture;
    QVERIFY(fixture.create(QStringLiteral("demo.pro"),
        QStringLiteral("a-project-kept-in-a-folder-with-a-rather-long-name/and-a-subfolder")));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    findChildOf<QTabWidget>(&wizard, QStringLiteral("tabConfig"))->setCurrentIndex(1);
    auto *table = findChildOf<QTableWidget>(&wizard, QStringLiteral("tableModule"));
    table->setCurrentCell(-1, -1);
    QTRY_VERIFY(table->viewport()->isVisible());
    const QModelIndex url = table->model()->index(0, 2);
    QVERIFY(url.data().toString().endsWith(QStringLiteral("/and-a-subfolder")));
    const QRect cell = table->visualRect(url);
    const QFontMetrics metrics = table->fontMetrics();
    const int lines = metrics.horizontalAdvance(url.data().toString()) / cell.width() + 1;
    QVERIFY2(lines >= 2, "the URL is not wider than its column: the fixture shows nothing");
    QVERIFY(table->viewport()->rect().contains(cell));
    QVERIFY2(cell.height() >= lines * metrics.lineSpacing(),
        qPrintable(QStringLiteral("a cell %1 pixels high for %2 lines of text")
                       .arg(cell.height())
                       .arg(lines)));

    // The last line is drawn: text in the cell's bottom band, not only in its first line.
    const QImage picture = table->viewport()->grab(cell).toImage();
    const QRgb background = picture.pixel(picture.width() - 1, 0);
    int inked = 0;
    for (int y = picture.height() - metrics.lineSpacing(); y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            inked += picture.pixel(x, y) != background ? 1 : 0;
    }
    QVERIFY2(inked > 0, "nothing drawn in the cell's last line");
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::linksWorkFromTheKeyboard()
{
    TempWalkFixture fixture;
    QVERIFY(fixture.create());

    ModalAnswerer answerer;
    BuildWizard wizard;
    wizard.show();
    QVERIFY(QTest::qWaitForWindowActive(&wizard));
    wizard.next();
    answerer.expectFileDialog(fixture.proFile);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton"))->click();

    // Tab reaches the Modify link, Return activates it: the dialog opens, and the link's
    // own target is never followed.
    auto *link = findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeSrcDir"));
    QSignalSpy activated(link, &QLabel::linkActivated);
    answerer.expectFileDialogCancel();
    link->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(link, Qt::Key_Tab);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(activated.size(), 1);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("#"));
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Select source directory"));

    wizard.next();
    answerer.expectFileDialog(fixture.buildPath);
    findChildOf<QPushButton>(&wizard, QStringLiteral("pushButton_2"))->click();
    auto *target = findChildOf<QLabel>(&wizard, QStringLiteral("labelChangeTargetPath"));
    answerer.expectFileDialogCancel();
    target->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(target, Qt::Key_Tab);
    QTest::keyClick(target, Qt::Key_Return);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Select target file"));
    QVERIFY(answerer.unexpected().isEmpty());
}

void tst_BuildWizard::aboutWindowIsCreatedOnceAndFixed()
{
    BuildWizard wizard;
    wizard.show();
    QVERIFY(wizard.findChildren<AboutWindow *>().isEmpty());
    auto *button = findChildOf<QPushButton>(&wizard, QStringLiteral("buttonAbout"));
    QTest::mouseClick(button, Qt::LeftButton);
    const QList<AboutWindow *> windows = wizard.findChildren<AboutWindow *>();
    QCOMPARE(windows.size(), 1);
    AboutWindow *about = windows.first();
    QVERIFY(about->isVisible());
    QVERIFY(!about->isModal());
    QCOMPARE(about->objectName(), QStringLiteral("AboutWindow"));
    QCOMPARE(about->windowTitle(), QStringLiteral("About Crateforge"));
    QCOMPARE(about->size(), QSize(400, 300));
    QCOMPARE(about->minimumSize(), QSize(400, 300));
    QCOMPARE(about->maximumSize(), QSize(400, 300));

    // The version the build was made as, shown whole.
    QCOMPARE(findChildOf<QLabel>(about, QStringLiteral("labelVersion"))->text(),
        QStringLiteral("Ver: " CF_VERSION));
    QTRY_VERIFY2(cutTexts(about).isEmpty(), qPrintable(cutTexts(about).join(QLatin1Char('\n'))));
    QCOMPARE(findChildOf<QLabel>(about, QStringLiteral("labelTitle"))->text(),
        QStringLiteral("<span style=\" font-size:16pt;\">Crateforge</span>"));
    auto *icon = findChildOf<QLabel>(about, QStringLiteral("labelIcon"));
    QVERIFY(!icon->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(icon->geometry(), QRect(10, 0, 50, 50));
    const QString notice
        = findChildOf<QTextBrowser>(about, QStringLiteral("textAbout"))->toPlainText();
    QVERIFY2(notice.contains(QStringLiteral("GNU General Public License")), qPrintable(notice));
    QVERIFY(notice.contains(QStringLiteral("version 3")));
    auto *contact = findChildOf<QLabel>(about, QStringLiteral("labelContact"));
    QVERIFY(contact->text().contains(QStringLiteral("href=\"https://crateforge.example.org/\"")));
    QVERIFY(
        contact->text().contains(QStringLiteral("Feel free to report bugs and give suggestions!")));
    QVERIFY(contact->openExternalLinks());
    QCOMPARE(int(contact->textInteractionFlags()),
        int(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard | Qt::TextSelectableByMouse
            | Qt::TextSelectableByKeyboard));
    QVERIFY(contact->wordWrap());
    auto *tabs = findChildOf<QTabWidget>(about, QStringLiteral("tabWidget"));
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(tabs->tabText(0), QStringLiteral("About"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Author"));

    // Close hides; the next click shows the same window again.
    auto *box = findChildOf<QDialogButtonBox>(about, QStringLiteral("buttonBox"));
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Close);
    box->button(QDialogButtonBox::Close)->click();
    QVERIFY(!about->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(wizard.findChildren<AboutWindow *>(), windows);
    QVERIFY(about->isVisible());
    QVERIFY(wizard.isEnabled());
}

QTEST_MAIN(tst_BuildWizard)
#include "tst_buildwizard.moc"
