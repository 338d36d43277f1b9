#pragma once

#include <QLabel>

class QAbstractItemView;
class QListView;

namespace ui {

// A one-line label for a text the program sets (a name, an address): a text wider than the
// label is shown cut with "…" at its end, and the whole text is a tooltip away. text() stays
// the whole text.
class ElidedLabel final : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    bool IsElided() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRect TextRect() const;
};

// The items of a list whose text the list shows cut get their whole text as a tooltip.
void ShowElidedItemsInToolTips(QAbstractItemView* view);

// A list box's items are as wide as the list, as the platform's are: a text too long for the
// list ends in "…" instead of running past its edge.
void FitItemsToListWidth(QListView* view);

}  // namespace ui
