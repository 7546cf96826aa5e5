#include "wrappedtextdelegate.h"

#include <QApplication>
#include <QPainter>

namespace {
// The margin the item view styles leave around a cell's text.
constexpr int margin = 3;
} // namespace

WrappedTextDelegate::WrappedTextDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

QRect WrappedTextDelegate::textRect(const QRect &cell)
{
    return cell.adjusted(margin, margin, -margin, -margin);
}

void WrappedTextDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    // The style draws the cell (background, selection, focus) without the text, which the
    // style would elide.
    opt.text.clear();
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (opt.state & QStyle::State_Active)                                ? QPalette::Active
                                                                            : QPalette::Inactive;
    const QPalette::ColorRole role
        = (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(group, role));
    painter->drawText(textRect(opt.rect), textFlags, text);
    painter->restore();
}

QSize WrappedTextDelegate::sizeHint(
    const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize plain = QStyledItemDelegate::sizeHint(option, index);
    // The view gives the column's width when it asks for a row's height.
    if (opt.rect.width() <= 2 * margin)
        return plain;
    const QRect room = textRect(QRect(0, 0, opt.rect.width(), 1 << 20));
    const QRect needed = opt.fontMetrics.boundingRect(room, textFlags, opt.text);
    return { plain.width(), qMax(plain.height(), needed.height() + 2 * margin) };
}
