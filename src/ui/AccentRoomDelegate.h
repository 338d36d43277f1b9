#pragma once

#include <QStyledItemDelegate>

namespace ui {

// Rows of a list or list view with room for the marks over capitals: the row's text is drawn
// centred, so the row grows by the accent room above and below it.
class AccentRoomDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace ui
