#ifndef ITEMMARKDELEGATE_H
#define ITEMMARKDELEGATE_H

#include <QStyledItemDelegate>

// Shows an item of a combo box's list with its mark after its text: "5.14 (end of life: …)".
// The item's own text stays the bare value, as an editable combo box puts it into its field
// when the item is chosen.
class ItemMarkDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // The role that holds an item's mark.
    static constexpr int MarkRole = Qt::UserRole + 1;

    explicit ItemMarkDelegate(QObject *parent = nullptr);

    // What the list shows of an item: its text, and its mark in parentheses when it has one.
    static QString shownText(const QModelIndex &index);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

#endif // ITEMMARKDELEGATE_H
