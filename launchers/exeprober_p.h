#ifndef EXEPROBER_P_H
#define EXEPROBER_P_H

#include "toolprocess.h"

#include <QObject>
#include <QStringList>

class ExeProberPrivate : public QObject {
public:
    ToolProcess process;
    QStringList arguments;
};

#endif // EXEPROBER_P_H
