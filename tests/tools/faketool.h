#ifndef FAKETOOL_H
#define FAKETOOL_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// Test side of the fake external program (faketool.c): installs it under a tool's
// name and reads back what it recorded.
class FakeTool {
public:
    struct Run {
        QString cwd;
        QStringList args;
    };

    // Copies the fake program to dir/name (executable) and writes its settings
    // (see faketool.c) to dir/name.fake. Returns the program's path.
    static QString install(
        const QString &dir, const QString &name, const QMap<QString, QString> &settings = {});
    // Replaces the settings of an installed fake program.
    static void configure(const QString &toolPath, const QMap<QString, QString> &settings);
    // A value for a settings file written by hand: NUL, line feed and backslash escaped as
    // faketool.c reads them.
    static QByteArray escapedSetting(const QByteArray &bytes);
    // Every run recorded in a record file, oldest first.
    static QList<Run> runs(const QString &recordFile);
};

#endif // FAKETOOL_H
