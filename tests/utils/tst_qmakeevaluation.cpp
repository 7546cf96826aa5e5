// What qmake itself makes of a project (scopes, functions, $$system()), printed by the
// statements given after the project files and read back, beside the plain reading.
#include "qmakeevaluation.h"
#include "qmakeprojectreader.h"
#include "testfiles.h"
#include "testprocess.h"

#include <QTemporaryDir>
#include <QtTest>

using FileTree = QMap<QString, QByteArray>;
// Needed for the FileTree column, and through the alias because a comma inside the macro's
// argument would split it.
Q_DECLARE_METATYPE(FileTree)

namespace {

// Runs qmake as the evaluation does (the build's mode and prefix, Makefiles in a scratch
// folder), here the host's own, the same Qt 5 qmake as the test SDK's.
QByteArray hostQmakeMessages(const QString &proFile, const QString &scratch)
{
    // PREFIX stands before -after, so it is set before the project files are read and a project's
    // own isEmpty(PREFIX) fallback does not apply. The statements must follow -after: they print
    // values that are final only once the project has been read. -r makes qmake go into the
    // SUBDIRS projects as well.
    const TestProcessResult qmake = runTestProcess(QStringLiteral("qmake"),
        QStringList { QStringLiteral("-r"), QStringLiteral("-config"), QStringLiteral("release"),
            QStringLiteral("PREFIX=/app"), proFile, QStringLiteral("-after") }
            + QmakeEvaluation::afterStatements(),
        scratch);
    // qmake's message() writes to standard error, so that is the stream to read. A failed run
    // gives an empty array, leaving the caller nothing to parse.
    return qmake.succeeded() ? qmake.err : QByteArray();
}

// Puts a project on one line so that a row can state it as text, such as "app:z $$PREFIX/bin [core
// gui]". An empty install path leaves two spaces before the bracket, as in "app:x  [core gui
// widgets]", and the expected strings must keep them. All values go into one arg() call, so a
// percent sign in a value is not taken for a placeholder.
QString describe(const QList<QmakeProjectFile> &projects)
{
    QStringList out;
    for (const QmakeProjectFile &p : projects) {
        out << QStringLiteral("%1:%2%3%4 %5 [%6]")
                   .arg(p.templateName, p.target, p.staticLibrary ? QStringLiteral(" static") : "",
                       p.plugin ? QStringLiteral(" plugin") : "", p.installPath,
                       p.qtModules.join(QLatin1Char(' ')));
        // The libraries it links, told only where a project names some.
        if (!p.libs.isEmpty() || !p.pkgConfig.isEmpty())
            out.last()
                += QStringLiteral(" libs{%1} pkgconfig{%2}")
                       .arg(p.libs.join(QLatin1Char(' ')), p.pkgConfig.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral("; "));
}

// The temporary folder differs from run to run, so project folders are given relative to root: "."
// for root itself, "plug" for a project in a subfolder.
QString describe(const QList<QmakeInstallEntry> &installs, const QString &root)
{
    QStringList out;
    for (const QmakeInstallEntry &e : installs)
        out << QStringLiteral("%1: %2 <- %3")
                   .arg(QDir(root).relativeFilePath(e.projectDir), e.path,
                       e.files.join(QLatin1Char(' ')));
    return out.join(QStringLiteral("; "));
}

} // namespace

// realQmake() needs a qmake it can run and checks the whole path from project files to parsed
// lists. The other test feeds parse() fixed text and so covers output that a real run would not
// readily give.
class tst_QmakeEvaluation : public QObject {
    Q_OBJECT

private slots:
    void realQmake_data();
    void realQmake();
    void parseKeepsFirstReadingAndSkipsNoise_data();
    void parseKeepsFirstReadingAndSkipsNoise();
};

void tst_QmakeEvaluation::realQmake_data()
{
    QTest::addColumn<FileTree>("files");
    QTest::addColumn<QString>("proFile");
    QTest::addColumn<QString>("projects");
    QTest::addColumn<QString>("installs");
    // Tells whether the plain reading gives the same projects; install entries are not part of
    // that comparison. False demands a difference, so a row must be changed to true once the plain
    // reader learns to handle its case.
    QTest::addColumn<bool>("plainReadingAgrees");

    // No row writes main.cpp to disk: qmake only generates Makefiles here, and nothing is
    // compiled.
    const QByteArray source = "SOURCES = main.cpp\n";
    // qml is not set in CONFIG, so qmake takes the else branch and the target is x, not x-qml.
    QTest::newRow("TARGET in a scope") << FileTree { { "x.pro",
        "QT += widgets\nqml { TARGET = x-qml } else { TARGET = x }\n" + source } }
                                       << "x.pro"
                                       << "app:x  [core gui widgets]"
                                       << "" << false;
    QTest::newRow("TARGET from $$system() and a function")
        << FileTree { { "y.pro", "TARGET = $$lower($$system(echo Viewer))\n" + source } } << "y.pro"
        << "app:viewer  [core gui]"
        << "" << false;
    // qmake is run with PREFIX=/app and so reports /app/bin, which has to come back as
    // $$PREFIX/bin. The path of target belongs to the project itself; only icons and desk become
    // install entries.
    QTest::newRow("install paths: PREFIX kept as a word, system folders as written")
        << FileTree { { "z.pro",
               "isEmpty(PREFIX): PREFIX = /usr/local\ntarget.path = $$PREFIX/bin\n"
               "icons.path = /usr/share/pixmaps\nicons.files = z.png\n"
               "desk.path = $$PREFIX/share/applications\ndesk.files = z.desktop\n"
               "INSTALLS += target icons desk\n"
                   + source } }
        << "z.pro"
        << "app:z $$PREFIX/bin [core gui]"
        << ".: /usr/share/pixmaps <- z.png; .: $$PREFIX/share/applications <- z.desktop" << true;
    // The subdirs project is not listed itself, only the three it leads to, in SUBDIRS order. util
    // sets no TARGET, so it takes its name from util.pro.
    QTest::newRow("subdirs: a program, a static library, a plugin")
        << FileTree { { "top.pro", "TEMPLATE = subdirs\nSUBDIRS = app util plug\n" },
               { "app/app.pro", "TARGET = greeter\n" + source },
               { "util/util.pro", "TEMPLATE = lib\nCONFIG += staticlib\n" + source },
               { "plug/plug.pro",
                   "TEMPLATE = lib\nCONFIG += plugin\nTARGET = hello\n"
                   "data.path = /usr/share/greeter\ndata.files = a.txt\nINSTALLS += data\n"
                       + source } }
        << "top.pro"
        << "app:greeter  [core gui]; lib:util static  [core gui]; lib:hello plugin  [core gui]"
        << "plug: /usr/share/greeter <- a.txt" << true;
    // Only the unix branch counts, so greet.lib is absent and -l$$lower(GREET) becomes -lgreet.
    // The /app in -L/app/lib stays as it is, unlike in an install path.
    QTest::newRow("LIBS and PKGCONFIG in scopes, a name made by a function")
        << FileTree { { "l.pro",
               "unix { LIBS += -L/app/lib -l$$lower(GREET) } else { LIBS += greet.lib }\n"
               "CONFIG += link_pkgconfig\nlinux: PKGCONFIG += zlib\n"
                   + source } }
        << "l.pro"
        << "app:l  [core gui] libs{-L/app/lib -lgreet} pkgconfig{zlib}"
        << "" << false;
    // With debug_and_release qmake goes through the project more than once and repeats its
    // messages. The project and its doc entry must still appear once each.
    QTest::newRow("debug_and_release: each project once") << FileTree { { "d.pro",
        "CONFIG += debug_and_release\ntarget.path = /opt/d\nINSTALLS += target\n"
        "doc.path = /usr/share/doc/d\ndoc.files = README\nINSTALLS += doc\n"
            + source } } << "d.pro"
                                                          << "app:d /opt/d [core gui]"
                                                          << ".: /usr/share/doc/d <- README"
                                                          << true;
}

void tst_QmakeEvaluation::realQmake()
{
    QFETCH(FileTree, files);
    QFETCH(QString, proFile);
    QFETCH(QString, projects);
    QFETCH(QString, installs);
    QFETCH(bool, plainReadingAgrees);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("src"));
    QVERIFY(writeTree(src, files));
    // scratch lies beside src, not in it, so that Makefiles written there cannot be mistaken for
    // files left in the project.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("scratch"))));
    const QString pro = src + QLatin1Char('/') + proFile;
    const QByteArray messages = hostQmakeMessages(pro, dir.filePath(QStringLiteral("scratch")));

    QList<QmakeProjectFile> evaluated;
    QList<QmakeInstallEntry> entries;
    // On failure the test shows qmake's own messages, which are empty if qmake itself failed.
    QVERIFY2(QmakeEvaluation::parse(messages, &evaluated, &entries), messages.constData());
    QCOMPARE(describe(evaluated), projects);
    QCOMPARE(describe(entries, src), installs);
    // The project files themselves, as the plain reading names them.
    for (const QmakeProjectFile &p : evaluated)
        QVERIFY2(QFileInfo(p.path).isAbsolute() && QFileInfo::exists(p.path), qPrintable(p.path));
    // Where the plain reading gets it wrong, the evaluation is what makes the difference.
    QCOMPARE(describe(QmakeProjectReader::read(pro)) == projects, plainReadingAgrees);
    // Nothing written beside the project: the Makefiles went to the scratch folder.
    QDir srcDir(src);
    // The pattern also covers Makefile.Debug and Makefile.Release, which debug_and_release adds.
    QVERIFY(srcDir.entryList({ QStringLiteral("Makefile*") }, QDir::Files).isEmpty());
}

void tst_QmakeEvaluation::parseKeepsFirstReadingAndSkipsNoise_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("projects");
    QTest::addColumn<int>("installCount");

    // Seven fields separated by tabs follow "project=". Among them are the project file, the
    // template "app", the target "a", the install path "/opt/a" and, last, the Qt modules. Empty
    // fields keep their tabs, since the position tells what a value is.
    const QByteArray a = "Project MESSAGE: cf-eval project=/p/a.pro\tapp\ta\t\t/opt/a\tqt\tcore\n";
    const QByteArray ai = "Project MESSAGE: cf-eval install=/p\t/usr/share/a\tx.png\n";
    QTest::newRow("nothing read") << QByteArray("Cannot read /p/a.pro: No such file\n") << false
                                  << "" << 0;
    QTest::newRow("one project") << a + ai << true << "app:a /opt/a [core]" << 1;
    QTest::newRow("read twice: once") << a + ai + a + ai << true << "app:a /opt/a [core]" << 1;
    // The text before the message has no newline, so the marker must be found in the middle of a
    // line. No install line follows, hence the count of 0.
    QTest::newRow("after other output on the same line")
        << "Reading /p/b.pro [/s/b]" + a << true << "app:a /opt/a [core]" << 0;
    // Three fields are too few for a project, but the install line after it is still read. The
    // result is false with one entry, so it depends on a project having been read.
    QTest::newRow("a line with a field missing is skipped")
        << QByteArray("Project MESSAGE: cf-eval project=/p/a.pro\tapp\ta\n") + ai << false << ""
        << 1;
    // The whole path is the prefix, with nothing after it to keep. The empty template field is
    // read as "app".
    QTest::newRow("/app itself is the prefix")
        << QByteArray("Project MESSAGE: cf-eval project=/p/a.pro\t\ta\t\t/app\t\t\n") << true
        << "app:a $$PREFIX []" << 0;
    // "/application" starts with the text "/app", but the match must end at a slash or at the end
    // of the path.
    QTest::newRow("/application is not under /app")
        << QByteArray("Project MESSAGE: cf-eval project=/p/a.pro\t\ta\t\t/application/bin\t\t\n")
        << true << "app:a /application/bin []" << 0;
}

void tst_QmakeEvaluation::parseKeepsFirstReadingAndSkipsNoise()
{
    QFETCH(QByteArray, output);
    QFETCH(bool, read);
    QFETCH(QString, projects);
    QFETCH(int, installCount);
    QList<QmakeProjectFile> evaluated;
    QList<QmakeInstallEntry> entries;
    // The lists are checked for rows expecting false as well, as parse() may fill one of them even
    // then.
    QCOMPARE(QmakeEvaluation::parse(output, &evaluated, &entries), read);
    QCOMPARE(describe(evaluated), projects);
    // QCOMPARE wants both sides of one type, and QList::size() is an int in Qt 5, hence the int
    // column.
    QCOMPARE(entries.size(), installCount);
}

// The tests need an event-capable application object but no display, so the main function without
// a GUI is enough. The moc output is included after it because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_GUILESS_MAIN(tst_QmakeEvaluation)
#include "tst_qmakeevaluation.moc"
