#ifndef DEPENDENCYMODEL_H
#define DEPENDENCYMODEL_H

#include "buildsettings.h"

#include <QAbstractTableModel>
#include <QList>

// The dependency modules of the build as the Modules tab's table shows them, in build order:
// one row each, with its name, what it is built from and its build system.
class DependencyModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, SourceColumn, BuildSystemColumn, ColumnCount };

    explicit DependencyModel(QObject *parent = nullptr);

    QList<BuildSettings::Dependency> dependencies() const;
    void setDependencies(const QList<BuildSettings::Dependency> &dependencies);
    // Appends dependency as the last module built before the application.
    void append(const BuildSettings::Dependency &dependency);
    void replace(int row, const BuildSettings::Dependency &dependency);
    void remove(int row);
    // The names of every module but the one in row (-1: every one).
    QStringList namesBesides(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<BuildSettings::Dependency> list;
};

#endif // DEPENDENCYMODEL_H
