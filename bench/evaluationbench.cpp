// Reads one qmake project as the wizard does when it is chosen: the plain reading, then the
// SDK's own qmake in its sandbox. Prints the milliseconds of each and what qmake read.
// Usage: evaluationbench PROJECT.pro SOURCE_DIR SDK_REF
#include "qmakeevaluator.h"
#include "qmakeprojectreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        err << "usage: evaluationbench PROJECT.pro SOURCE_DIR SDK_REF\n";
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const QList<QmakeProjectFile> plain = QmakeProjectReader::read(args.at(1));
    out << "plain_ms " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 2) << '\n';

    QmakeEvaluator evaluator;
    QObject::connect(&evaluator, &QmakeEvaluator::finished, &app, &QCoreApplication::quit);
    timer.restart();
    evaluator.start(QStringLiteral("flatpak"), args.at(3), args.at(1), args.at(2));
    app.exec();
    out << "evaluated_ms " << QString::number(double(timer.nsecsElapsed()) / 1e6, 'f', 2) << '\n';
    if (!evaluator.succeeded()) {
        err << "evaluationbench: " << evaluator.problem() << '\n';
        return 1;
    }
    out << "projects " << evaluator.projects().size() << " plain " << plain.size() << '\n';
    return 0;
}
