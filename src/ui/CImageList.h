#pragma once

#include <QIcon>
#include <QSize>

#include <vector>

namespace ui {

// Images of one size for a list view's items, by index.
class CImageList {
  public:
    void Create(int cx, int cy);
    bool IsCreated() const { return !m_size.isEmpty(); }
    // Answers the new image's index.
    int Add(const QIcon& icon);
    int GetImageCount() const { return static_cast<int>(m_icons.size()); }
    QIcon GetIcon(int index) const;
    QSize GetImageSize() const { return m_size; }
    void DeleteImageList();

  private:
    QSize m_size;
    std::vector<QIcon> m_icons;
};

}  // namespace ui
