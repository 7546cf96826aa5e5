// The dependency module dialog: what its fields make of a module, OK offered only for a
// module the build can take (the reason shown otherwise), the checksum of a local archive
// computed when it is chosen, and a record shown and read back unchanged.
#include "dialogdependencymodule.h"
#include "testfiles.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Fills the dialog's fields as a user would; dir holds the test's files.
using Fill = void (*)(QWidget *dialog, const QString &dir);

// The object name is the link between the test and the dialog's fields. findChild() returns null
// when no line edit has that name, and the callers use the result at once, so a field renamed in
// the dialog crashes the test instead of failing a check.
QLineEdit *line(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

QComboBox *combo(QWidget *dialog, const char *name)
{
    return dialog->findChild<QComboBox *>(QString::fromLatin1(name));
}

QPushButton *okButton(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
        ->button(QDialogButtonBox::Ok);
}

// The tests read an empty label as "nothing wrong", so the dialog has to clear the text once a
// module becomes acceptable.
QString problemText(QWidget *dialog)
{
    return dialog->findChild<QLabel *>(QStringLiteral("labelProblem"))->text();
}

// Starting point of the rows about a local archive: it leaves the dialog acceptable, so a row that
// then changes one field knows which change caused the reason shown. The location is set before
// the click because the checksum is taken of the file it names.
void localArchive(QWidget *dialog, const QString &dir)
{
    line(dialog, "textName")->setText(QStringLiteral("libgreet"));
    line(dialog, "textLocation")->setText(dir + QStringLiteral("/greet-1.0.tar.gz"));
    dialog->findChild<QPushButton *>(QStringLiteral("buttonChecksum"))->click();
}

// The record that localArchive() should produce. Fields not set here keep the defaults of a
// Dependency, so the comparison also checks that the dialog leaves them at their defaults.
BuildSettings::Dependency archiveRecord(const QString &dir)
{
    BuildSettings::Dependency d;
    d.name = QStringLiteral("libgreet");
    d.location = dir + QStringLiteral("/greet-1.0.tar.gz");
    // These are the bytes init() writes to the archive, the line break included; change both
    // together or the checksums no longer match. toHex() gives 64 lower-case digits.
    d.sha256 = QString::fromLatin1(
        QCryptographicHash::hash("an archive's bytes\n", QCryptographicHash::Sha256).toHex());
    return d;
}

} // namespace

// QTest stores column values in its data table by metatype, so addColumn() and QFETCH need both
// types declared. The macro specialises a Qt template and must stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Fill)
Q_DECLARE_METATYPE(BuildSettings::Dependency)

class tst_DialogDependencyModule : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void entriesMakeModule_data();
    void entriesMakeModule();
    void recordShownAndReadBack_data();
    void recordShownAndReadBack();
    void chosenArchiveIsSummed();
    void fifoIsNotWaitedOn();

private:
    // One folder serves the whole run and is removed with the test object, so a file made by one
    // test is still there for the next.
    QTemporaryDir dir;
};

// Runs before each test function and again before each data row, so the archive is written afresh
// every time. If a check fails here, QTest skips the test function itself.
void tst_DialogDependencyModule::init()
{
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath(QStringLiteral("greet-1.0.tar.gz")), "an archive's bytes\n"));
}

// A window left open by one case could disturb the next. QTRY_VERIFY keeps the event loop running
// while it waits, which lets deferred deletions finish before the check gives up.
void tst_DialogDependencyModule::cleanup()
{
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

// A row with a reason carries a default record as its last column, since entriesMakeModule()
// returns before comparing it.
void tst_DialogDependencyModule::entriesMakeModule_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("problem"); // a part of the reason shown; empty: OK offered
    QTest::addColumn<BuildSettings::Dependency>("expected"); // with DIR for the test's folder

    BuildSettings::Dependency archive = archiveRecord(QStringLiteral("DIR"));
    // The cast to Fill is needed because QTest takes a value's type as it is written and requires
    // it to match the column. It also turns the lambdas below into function pointers, which works
    // as long as they capture nothing; that is why the folder comes in as a parameter.
    QTest::newRow("local archive, checksum computed") << Fill(localArchive) << "" << archive;
    QTest::newRow("nothing entered") << Fill([](QWidget *, const QString &) {})
                                     << "A module needs a name" << BuildSettings::Dependency();
    QTest::newRow("name with a folder") << Fill([](QWidget *d, const QString &dir) {
        localArchive(d, dir);
        line(d, "textName")->setText(QStringLiteral("../greet"));
    }) << "cannot contain \"/\"" << BuildSettings::Dependency();
    // entriesMakeModule() hands the dialog "demo" as a name already taken.
    QTest::newRow("name of another module") << Fill([](QWidget *d, const QString &dir) {
        localArchive(d, dir);
        line(d, "textName")->setText(QStringLiteral("demo"));
    }) << "Another module of the build is named \"demo\""
                                            << BuildSettings::Dependency();
    QTest::newRow("download without checksum") << Fill([](QWidget *d, const QString &) {
        line(d, "textName")->setText(QStringLiteral("greet"));
        line(d, "textLocation")->setText(QStringLiteral("https://example.org/greet.tar.gz"));
    }) << "needs its SHA-256 checksum" << BuildSettings::Dependency();
    QTest::newRow("local archive that is not there") << Fill([](QWidget *d, const QString &dir) {
        line(d, "textName")->setText(QStringLiteral("greet"));
        line(d, "textLocation")->setText(dir + QStringLiteral("/missing.tar.gz"));
    }) << "missing.tar.gz is not a file" << BuildSettings::Dependency();
    BuildSettings::Dependency git;
    git.name = QStringLiteral("greet");
    git.sourceType = BuilderInstance::GitSource;
    git.location = QStringLiteral("https://example.org/greet.git");
    git.version = QStringLiteral("v1.0");
    git.buildSystem = QStringLiteral("meson");
    git.configureOptions = QStringLiteral("-Dtests=false");
    // The checksum typed while it was an archive does not go with the repository.
    QTest::newRow("git repository at a tag") << Fill([](QWidget *d, const QString &) {
        line(d, "textName")->setText(QStringLiteral("greet"));
        // Repeating "ab" 32 times gives 64 hex digits, the length of a SHA-256 sum, so the
        // checksum is well formed and must be dropped because of the origin, not because of its
        // shape.
        line(d, "textSha256")->setText(QStringLiteral("ab").repeated(32));
        // Index 1 has to be the Git entry, since the expected record has GitSource. Reordering the
        // entries of this box breaks both Git rows.
        combo(d, "comboOrigin")->setCurrentIndex(1);
        line(d, "textLocation")->setText(QStringLiteral("https://example.org/greet.git"));
        line(d, "textVersion")->setText(QStringLiteral("v1.0"));
        combo(d, "comboBuildSystem")->setCurrentText(QStringLiteral("meson"));
        line(d, "textOptions")->setText(QStringLiteral("-Dtests=false"));
    }) << "" << git;
    QTest::newRow("git repository without commit or tag") << Fill([](QWidget *d, const QString &) {
        line(d, "textName")->setText(QStringLiteral("greet"));
        combo(d, "comboOrigin")->setCurrentIndex(1);
        line(d, "textLocation")->setText(QStringLiteral("https://example.org/greet.git"));
    }) << "built at a commit or a tag" << BuildSettings::Dependency();
    BuildSettings::Dependency simple = archive;
    simple.buildSystem = QStringLiteral("simple");
    // The row types these commands with a line break at the end and expects the record without it,
    // while the break between the two commands stays.
    simple.buildCommands = QStringLiteral("make PREFIX=/app\nmake install PREFIX=/app");
    QTest::newRow("simple with commands") << Fill([](QWidget *d, const QString &dir) {
        localArchive(d, dir);
        combo(d, "comboBuildSystem")->setCurrentText(QStringLiteral("simple"));
        d->findChild<QPlainTextEdit *>(QStringLiteral("textCommands"))
            ->setPlainText(QStringLiteral("make PREFIX=/app\nmake install PREFIX=/app\n"));
    }) << "" << simple;
    QTest::newRow("simple without commands") << Fill([](QWidget *d, const QString &dir) {
        localArchive(d, dir);
        combo(d, "comboBuildSystem")->setCurrentText(QStringLiteral("simple"));
    }) << "runs the module's build commands" << BuildSettings::Dependency();
    // Commands typed before another build system was chosen are not kept.
    QTest::newRow("commands left behind by cmake-ninja") << Fill(
        [](QWidget *d, const QString &dir) {
            localArchive(d, dir);
            combo(d, "comboBuildSystem")->setCurrentText(QStringLiteral("simple"));
            d->findChild<QPlainTextEdit *>(QStringLiteral("textCommands"))
                ->setPlainText(QStringLiteral("make"));
            // The row expects the untouched archive record, so this choice must bring back the
            // default build system as well as drop "make".
            combo(d, "comboBuildSystem")->setCurrentText(QStringLiteral("cmake-ninja"));
        }) << "" << archive;
}

// Fills a fresh dialog and compares the state of OK with the row's reason. A refused row ends once
// its reason is found in the label; an accepted one goes on to compare the whole record and to
// close the dialog through OK.
void tst_DialogDependencyModule::entriesMakeModule()
{
    QFETCH(Fill, fill);
    QFETCH(QString, problem);
    QFETCH(BuildSettings::Dependency, expected);

    DialogDependencyModule dialog;
    dialog.setTakenNames({ QStringLiteral("demo") });
    dialog.show();
    fill(&dialog, dir.path());
    QCOMPARE(okButton(&dialog)->isEnabled(), problem.isEmpty());
    if (!problem.isEmpty()) {
        // The row gives a part of the message, so other wording around it may change. The full
        // text is printed on failure.
        QVERIFY2(problemText(&dialog).contains(problem), qPrintable(problemText(&dialog)));
        return;
    }
    QCOMPARE(problemText(&dialog), QString());
    // DIR/greet-1.0.tar.gz becomes the archive's path in the temporary folder. A Git address holds
    // no DIR and stays as it is.
    expected.location.replace(QStringLiteral("DIR"), dir.path());
    QCOMPARE(dialog.dependency(), expected);
    // An enabled button is not enough: the click has to end the dialog as accepted. The dialog was
    // opened with show(), not exec(), so the outcome is read from result().
    okButton(&dialog)->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// The values are ones a careless round trip would alter: a space in the name, commands on two
// lines, and an option quoted because of its space.
void tst_DialogDependencyModule::recordShownAndReadBack_data()
{
    QTest::addColumn<BuildSettings::Dependency>("record");

    QTest::newRow("local archive") << archiveRecord(QStringLiteral("DIR"));
    BuildSettings::Dependency git;
    git.name = QStringLiteral("greet lib");
    git.sourceType = BuilderInstance::GitSource;
    git.location = QStringLiteral("file:///srv/greet");
    // Forty hex digits, the length of a full SHA-1 commit ID, where the row in
    // entriesMakeModule_data() uses a tag.
    git.version = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    git.buildSystem = QStringLiteral("simple");
    git.buildCommands = QStringLiteral("./build.sh --prefix=/app\ncp -a out/. /app");
    QTest::newRow("git at a commit, simple") << git;
    BuildSettings::Dependency options = archiveRecord(QStringLiteral("DIR"));
    options.buildSystem = QStringLiteral("autotools");
    options.configureOptions = QStringLiteral("--disable-docs \"--with-name=a b\"");
    QTest::newRow("autotools with options") << options;
}

// The dialog is not shown here, so setDependency() alone has to fill the fields and bring OK up to
// date.
void tst_DialogDependencyModule::recordShownAndReadBack()
{
    QFETCH(BuildSettings::Dependency, record);
    record.location.replace(QStringLiteral("DIR"), dir.path());
    DialogDependencyModule dialog;
    dialog.setDependency(record);
    QCOMPARE(dialog.dependency(), record);
    QCOMPARE(okButton(&dialog)->isEnabled(), true);
    // A second record replaces every field of the first.
    dialog.setDependency(BuildSettings::Dependency());
    QCOMPARE(dialog.dependency(), BuildSettings::Dependency());
}

// The checksum button is not clicked. The record can match archiveRecord() only if choosing the
// file also filled in its SHA-256.
void tst_DialogDependencyModule::chosenArchiveIsSummed()
{
    DialogDependencyModule dialog;
    dialog.show();
    line(&dialog, "textName")->setText(QStringLiteral("libgreet"));
    ModalAnswerer answerer;
    // The answer is queued before the click because the file dialog opens during it, and the
    // checks follow as soon as the click returns.
    answerer.expectFileDialog(dir.filePath(QStringLiteral("greet-1.0.tar.gz")));
    dialog.findChild<QPushButton *>(QStringLiteral("buttonBrowse"))->click();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(dialog.dependency(), archiveRecord(dir.path()));
    QVERIFY(okButton(&dialog)->isEnabled());
}

// Opening a named pipe for reading blocks until some process opens it for writing. Nothing does so
// here, so a dialog that simply opened the file to sum it would hang the test.
void tst_DialogDependencyModule::fifoIsNotWaitedOn()
{
    const QString fifo = dir.filePath(QStringLiteral("pipe.tar.gz"));
    // mkfifo() returns 0 on success and fails if the name exists, which is why the pipe has a name
    // of its own in the shared folder.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    DialogDependencyModule dialog;
    dialog.show();
    line(&dialog, "textName")->setText(QStringLiteral("libgreet"));
    line(&dialog, "textLocation")->setText(fifo);
    dialog.findChild<QPushButton *>(QStringLiteral("buttonChecksum"))->click();
    QCOMPARE(line(&dialog, "textSha256")->text(), QString());
    QVERIFY(!okButton(&dialog)->isEnabled());
    // Refusing is not enough: the reason has to name the file, so the user can see which entry is
    // meant.
    QVERIFY2(problemText(&dialog).contains(QStringLiteral("pipe.tar.gz")),
        qPrintable(problemText(&dialog)));
}

QTEST_MAIN(tst_DialogDependencyModule)
#include "tst_dialogdependencymodule.moc"
