#include "ui/ElidedTextToolTips.h"

#include "ui/AccentRoomDelegate.h"
#include "ui/PlainText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QListView>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace ui {
namespace {

// Shows a tooltip with the whole text when `text` does not fit `width`; otherwise none.
void ShowToolTipIfCut(QHelpEvent* help, QWidget* widget, const QString& text, int width,
                      const QRect& area) {
    if (!text.isEmpty() && widget->fontMetrics().horizontalAdvance(text) > width) {
        ShowPlainToolTip(help->globalPos(), text, widget, area);
    } else {
        QToolTip::hideText();
        help->ignore();
    }
}

class ItemToolTips final : public QObject {
  public:
    explicit ItemToolTips(QAbstractItemView* view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        if (!index.isValid()) {
            QToolTip::hideText();
            return true;
        }
        // The item's text box: its cell, as far as the list shows it, less the delegate's
        // margins and any icon.
        const QRect cell = m_view->visualRect(index).intersected(m_view->viewport()->rect());
        const int margin =
            m_view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_view) + 1;
        int width = cell.width() - 2 * margin;
        if (index.data(Qt::DecorationRole).isValid())
            width -= m_view->iconSize().width() > 0 ? m_view->iconSize().width() + margin
                                                    : cell.height() + margin;
        ShowToolTipIfCut(help, m_view->viewport(), index.data(Qt::DisplayRole).toString(), width,
                         cell);
        return true;
    }

  private:
    QAbstractItemView* m_view;
};

// Asks for no width of its own, so that the list makes each item as wide as itself.
class ListWidthDelegate final : public AccentRoomDelegate {
  public:
    using AccentRoomDelegate::AccentRoomDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(1, AccentRoomDelegate::sizeHint(option, index).height());
    }
};

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QRect ElidedLabel::TextRect() const {
    // A framed label indents its text by half an "x", as QLabel does.
    int inset = QLabel::indent();
    if (inset < 0)
        inset = frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    return contentsRect().adjusted(inset, 0, -inset, 0);
}

bool ElidedLabel::IsElided() const {
    return fontMetrics().horizontalAdvance(text()) > TextRect().width();
}

// Drawn unclipped: the marks over capitals reach above the text's line into the room the label
// leaves above it.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect rect = TextRect();
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, rect.width());
    style()->drawItemText(&painter, rect, static_cast<int>(alignment()) | Qt::TextDontClip,
                          palette(), isEnabled(), shown, foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QLabel::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    if (!toolTip().isEmpty())
        ShowPlainToolTip(help->globalPos(), toolTip(), this, rect());
    else
        ShowToolTipIfCut(help, this, text(), TextRect().width(), rect());
    return true;
}

void FitItemsToListWidth(QListView* view) {
    view->setItemDelegate(new ListWidthDelegate(view));
    view->setTextElideMode(Qt::ElideRight);
}

void ShowElidedItemsInToolTips(QAbstractItemView* view) {
    view->viewport()->installEventFilter(new ItemToolTips(view));
}

}  // namespace ui
