#include "itemmarkdelegate.h"

ItemMarkDelegate::ItemMarkDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QString ItemMarkDelegate::shownText(const QModelIndex &index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString mark = index.data(MarkRole).toString();
    return mark.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, mark);
}

void ItemMarkDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = shownText(index);
}
