/*
 * Stores icons in the order they are added and hands them back by index, with an empty icon for an
 * index outside the list.
 */
#include "ui/CImageList.h"

namespace ui {

// Creating the list again drops the icons it held.
void CImageList::Create(int cx, int cy) {
    m_size = QSize(cx, cy);
    m_icons.clear();
}

int CImageList::Add(const QIcon& icon) {
    m_icons.push_back(icon);
    return GetImageCount() - 1;
}

QIcon CImageList::GetIcon(int index) const {
    return index >= 0 && index < GetImageCount() ? m_icons[static_cast<std::size_t>(index)]
                                                 : QIcon();
}

void CImageList::DeleteImageList() {
    m_size = QSize();
    m_icons.clear();
}

}  // namespace ui
