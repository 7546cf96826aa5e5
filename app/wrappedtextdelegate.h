#ifndef WRAPPEDTEXTDELEGATE_H
#define WRAPPEDTEXTDELEGATE_H

#include <QStyledItemDelegate>

// Shows an item's text whole, broken onto further lines anywhere when it is wider than its
// column: paths and URLs have no spaces to break at, and elided they lose the part that
// tells them apart.
class WrappedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit WrappedTextDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the text goes inside a cell of the given rectangle.
    static QRect textRect(const QRect &cell);
    static constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere;
};

#endif // WRAPPEDTEXTDELEGATE_H
