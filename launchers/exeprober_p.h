#ifndef EXEPROBER_P_H
#define EXEPROBER_P_H

#include <QObject>
#include <QProcess>
#include <QStringList>

class ExeProberPrivate : public QObject {
public:
    QProcess process;
    QStringList arguments;
};

#endif // EXEPROBER_P_H
