/*
 * Adds twice the font's accent room to the row's height: 20 with a room of 3 becomes 26.
 */
#include "ui/AccentRoomDelegate.h"

#include "ui/DialogUnits.h"

namespace ui {

QSize AccentRoomDelegate::sizeHint(const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(size.width(), size.height() + 2 * AccentRoom(option.font));
}

}  // namespace ui
