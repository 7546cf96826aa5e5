// An SDK's own qmake run in its sandbox on a project, with the real flatpak and the test
// SDK: what it reads, what a project's $$system() can reach, and why it may not run.
#include "qmakeevaluator.h"
#include "testfiles.h"
#include "testruntime.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_QmakeEvaluator : public QObject {
    Q_OBJECT

private slots:
    void sdkSandbox();
    void sdkSandboxKeepsTheProjectReadOnly();
    void missingSdkIsReported();
};

void tst_QmakeEvaluator::sdkSandbox()
{
    CF_SKIP_WITHOUT_TEST_RUNTIME();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(),
        { { "src/x.pro",
            "QT += widgets\nqml { TARGET = x-qml } else { TARGET = x }\nSOURCES = main.cpp\n"
            "pix.path = /usr/share/pixmaps\npix.files = x.png\nINSTALLS += pix\n" } }));
    QmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    evaluator.start(QStringLiteral("flatpak"), TestRuntime::Sdk + "//" + TestRuntime::Version,
        dir.filePath(QStringLiteral("src/x.pro")), dir.filePath(QStringLiteral("src")));
    QVERIFY(evaluator.isRunning());
    QVERIFY(finished.wait(QmakeEvaluator::timeoutMs + 10000));
    QCOMPARE(finished.count(), 1);
    QVERIFY2(evaluator.succeeded(), qPrintable(evaluator.problem()));
    QCOMPARE(evaluator.projects().size(), 1);
    QCOMPARE(evaluator.projects().first().target, QStringLiteral("x"));
    QCOMPARE(evaluator.projects().first().qtModules,
        QStringList({ QStringLiteral("core"), QStringLiteral("gui"), QStringLiteral("widgets") }));
    QCOMPARE(evaluator.installs().size(), 1);
    QCOMPARE(evaluator.installs().first().path, QStringLiteral("/usr/share/pixmaps"));
    QVERIFY(!evaluator.isRunning());
}

void tst_QmakeEvaluator::sdkSandboxKeepsTheProjectReadOnly()
{
    // A project's $$system() runs in the sandbox: it cannot write into the project, nor
    // anywhere else on the host.
    CF_SKIP_WITHOUT_TEST_RUNTIME();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside-mark"));
    const QString inside = dir.filePath(QStringLiteral("src/inside-mark"));
    QVERIFY(writeTree(dir.path(),
        { { "src/x.pro",
            QStringLiteral("W = $$system(touch %1 %2; echo done)\nTARGET = x$$W\n")
                .arg(outside, inside)
                .toUtf8() } }));
    QmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    evaluator.start(QStringLiteral("flatpak"), TestRuntime::Sdk + "//" + TestRuntime::Version,
        dir.filePath(QStringLiteral("src/x.pro")), dir.filePath(QStringLiteral("src")));
    QVERIFY(finished.wait(QmakeEvaluator::timeoutMs + 10000));
    QVERIFY2(evaluator.succeeded(), qPrintable(evaluator.problem()));
    QCOMPARE(evaluator.projects().size(), 1);
    QCOMPARE(evaluator.projects().first().target, QStringLiteral("xdone"));
    QVERIFY(!QFileInfo::exists(inside));
    QVERIFY(!QFileInfo::exists(outside));
}

void tst_QmakeEvaluator::missingSdkIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(), { { "x.pro", "SOURCES = main.cpp\n" } }));
    QmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    // No SDK at all, then one that is not installed: a reason each, no projects.
    evaluator.start(
        QStringLiteral("flatpak"), QString(), dir.filePath(QStringLiteral("x.pro")), dir.path());
    QVERIFY(finished.wait(10000));
    QVERIFY(!evaluator.succeeded());
    QVERIFY(!evaluator.problem().isEmpty());
    evaluator.start(QStringLiteral("flatpak"), QStringLiteral("org.example.NotThere//0.1"),
        dir.filePath(QStringLiteral("x.pro")), dir.path());
    QVERIFY(finished.wait(QmakeEvaluator::timeoutMs + 10000));
    QCOMPARE(finished.count(), 2);
    QVERIFY(!evaluator.succeeded());
    QVERIFY(evaluator.projects().isEmpty());
    QVERIFY2(
        evaluator.problem().contains(QLatin1String("NotThere")), qPrintable(evaluator.problem()));
}

QTEST_GUILESS_MAIN(tst_QmakeEvaluator)
#include "tst_qmakeevaluator.moc"
