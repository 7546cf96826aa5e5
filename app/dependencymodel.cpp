/*
 * Holds the build's dependency list and serves it to Qt views as a flat table they can read but
 * not edit. Changes come in through the model's own methods, which announce them with the matching
 * model signals so that attached views stay in step with the list. A row number is simply an index
 * into the list, and cell texts are worked out from it on request.
 */
#include "dependencymodel.h"

DependencyModel::DependencyModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

QList<BuildSettings::Dependency> DependencyModel::dependencies() const
{
    return list;
}

void DependencyModel::setDependencies(const QList<BuildSettings::Dependency> &dependencies)
{
    beginResetModel();
    list = dependencies;
    endResetModel();
}

void DependencyModel::append(const BuildSettings::Dependency &dependency)
{
    // Both bounds are the size before the append, which is the index the new entry gets: with two
    // modules present, row 2 is announced.
    beginInsertRows(QModelIndex(), list.size(), list.size());
    list.append(dependency);
    endInsertRows();
}

void DependencyModel::replace(int row, const BuildSettings::Dependency &dependency)
{
    if (row < 0 || row >= list.size())
        return;
    list[row] = dependency;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void DependencyModel::remove(int row)
{
    if (row < 0 || row >= list.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    list.removeAt(row);
    endRemoveRows();
}

QStringList DependencyModel::namesBesides(int row) const
{
    QStringList names;
    for (int i = 0; i < list.size(); ++i) {
        if (i != row)
            names << list.at(i).name;
    }
    return names;
}

int DependencyModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and a table's cells have no children; another answer would make
    // views treat it as a tree.
    return parent.isValid() ? 0 : list.size();
}

int DependencyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DependencyModel::data(const QModelIndex &index, int role) const
{
    // The tooltip repeats the cell's text, so a long location can be read in full in a narrow
    // column.
    if (!index.isValid() || index.row() >= list.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const BuildSettings::Dependency &dependency = list.at(index.row());
    switch (index.column()) {
    case NameColumn:
        return dependency.name;
    case SourceColumn:
        if (dependency.sourceType == BuilderInstance::GitSource)
            return tr("git %1 at %2").arg(dependency.location, dependency.version);
        return tr("archive %1").arg(dependency.location);
    case BuildSystemColumn:
        return dependency.buildSystem;
    default:
        return QVariant();
    }
}

QVariant DependencyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case NameColumn:
        return tr("Module");
    case SourceColumn:
        return tr("Built from");
    case BuildSystemColumn:
        return tr("Build system");
    default:
        return QVariant();
    }
}
