// Names with marks above their capitals, drawn offscreen in the toolkit's one-line labels, edit
// boxes, list box rows and list view rows: no ink is cut at the top, at any font size.
#include "ui/CListBox.h"
#include "ui/CListView.h"
#include "ui/ControlText.h"
#include "ui/DialogTemplate.h"
#include "ui/TemplateControls.h"

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPalette>
#include <QTreeView>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

constexpr std::array kControls{
    ui::ControlTemplate{1021, ui::ControlKind::Static, "Static", 10, 10, 75, 8},
    ui::ControlTemplate{1031, ui::ControlKind::Edit, "", 10, 30, 145, 14, ui::kAutoHScroll},
    ui::ControlTemplate{1046, ui::ControlKind::ListBox, "", 10, 50, 145, 60, ui::kVScroll},
    ui::ControlTemplate{1047, ui::ControlKind::ListView, "", 10, 120, 145, 60, ui::kReport},
};
constexpr ui::DialogTemplate kDialog{950, "Accents", 0, 0, 200, 190, "MS Sans Serif", 8, kControls};

// The rows of `image` (within `area`) that hold ink: pixels clearly darker than the background.
std::optional<std::pair<int, int>> InkRows(const QImage& image, const QRect& area) {
    std::optional<std::pair<int, int>> rows;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(image.pixel(x, y)) >= 160) continue;
            if (!rows) rows = std::make_pair(y, y);
            rows->second = y;
            break;
        }
    }
    return rows;
}

// How many rows of ink the text has when nothing cuts it: drawn in a label far taller than it.
int WholeInkHeight(const QString& text, const QFont& font, const QPalette& palette) {
    QLabel tall;
    tall.setFont(font);
    tall.setPalette(palette);
    tall.setAutoFillBackground(true);
    tall.setBackgroundRole(QPalette::Base);
    tall.setForegroundRole(QPalette::Text);
    tall.setText(text);
    tall.setAlignment(Qt::AlignCenter);
    tall.resize(QFontMetrics(font).horizontalAdvance(text) + 20, 5 * QFontMetrics(font).height());
    const QImage image = tall.grab().toImage();
    const auto rows = InkRows(image, image.rect());
    return rows ? rows->second - rows->first + 1 : 0;
}

// The text in `area` of the widget is whole: its ink is as tall as the uncut text, give or take
// the one row by which anti-aliasing may differ with the text's vertical position, and a whole
// row when it reaches the area's top row, where a cut would end it.
::testing::AssertionResult Uncut(QWidget* widget, const QRect& area, int whole) {
    const QImage image = widget->grab().toImage();
    const auto rows = InkRows(image, area);
    if (!rows) return ::testing::AssertionFailure() << "no ink at all";
    const int height = rows->second - rows->first + 1;
    if (height < whole - 1 || (rows->first <= area.top() && height < whole))
        return ::testing::AssertionFailure()
               << "ink rows " << rows->first << ".." << rows->second << " in " << area.top() << ".."
               << area.bottom() << ", uncut the text is " << whole << " rows";
    return ::testing::AssertionSuccess();
}

TEST(AccentRoom, MarksAboveCapitalsAreNotCut) {
    const QFont desktop = QApplication::font();
    for (const qreal points : {desktop.pointSizeF(), 9.0, 10.0, 12.0}) {
        SCOPED_TRACE(points);
        QFont font = desktop;
        font.setPointSizeF(points);
        QApplication::setFont(font);
        for (const char* name : {"Ölaf", "Ängel", "Émile", "Ẫn Ỗng", "Ǘrsula"}) {
            SCOPED_TRACE(name);
            const QString text = QString::fromUtf8(name);
            QWidget window;
            ui::CreateTemplateControls(kDialog, &window, {});
            auto* label = window.findChild<QLabel*>("ctl1021");
            auto* edit = window.findChild<QLineEdit*>("ctl1031");
            auto* list = window.findChild<QListView*>("ctl1046");
            auto* tree = window.findChild<QTreeView*>("ctl1047");
            ASSERT_TRUE(label && edit && list && tree);
            // The controls are drawn on the base colour, as the lists and edit boxes are.
            label->setAutoFillBackground(true);
            label->setBackgroundRole(QPalette::Base);
            label->setForegroundRole(QPalette::Text);
            const int whole = WholeInkHeight(text, label->font(), label->palette());
            ASSERT_GT(whole, 0);

            ui::SetControlText(label, text.toStdString());
            EXPECT_TRUE(Uncut(label, label->rect(), whole)) << "label";

            edit->setText(text);
            EXPECT_TRUE(Uncut(edit, edit->rect().adjusted(2, 2, -2, -2), whole)) << "edit";

            ui::CListBox box;
            box.Attach(list);
            box.AddString(text.toStdString());
            const QRect listRow = list->visualRect(list->model()->index(0, 0));
            EXPECT_TRUE(Uncut(list->viewport(), listRow, whole)) << "list box row";

            ui::CListView view;
            view.Attach(tree);
            view.InsertColumn(0, "Name", 0, 200);
            view.InsertItem(0, text.toStdString());
            const QRect treeRow = tree->visualRect(tree->model()->index(0, 0));
            EXPECT_TRUE(Uncut(tree->viewport(), treeRow, whole)) << "list view row";
        }
    }
    QApplication::setFont(desktop);
}

}  // namespace
