// Every text of every template shows whole: at the desktop's dialog font and at 1.25 and 1.5
// times its size, each label, button, check box, radio button and group box caption is
// measured against the rectangle its control was given.
#include "resources/Resources.h"
#include "ui/ControlText.h"
#include "ui/TemplateControls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

namespace {

// What keeps `text` from showing whole in a `box` of this font, word-wrapped when `wrap`;
// empty when it fits.
std::string Clipping(const QFontMetrics& metrics, const QString& text, const QRect& box,
                     bool wrap) {
    if (text.isEmpty()) return std::string();
    const int flags = wrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, box.width(), 100000), flags | Qt::AlignLeft, text);
    if (needed.width() > box.width() || needed.height() > box.height()) {
        return "needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
               ", has " + std::to_string(box.width()) + "x" + std::to_string(box.height());
    }
    return std::string();
}

QRect ButtonTextBox(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<QCheckBox*>(button) != nullptr) element = QStyle::SE_CheckBoxContents;
    if (qobject_cast<QRadioButton*>(button) != nullptr) element = QStyle::SE_RadioButtonContents;
    return button->style()->subElementRect(element, &option, button);
}

// Each text of the window's controls that does not show whole, with its control's name.
std::vector<std::string> ClippedTexts(QWidget* window) {
    std::vector<std::string> clipped;
    const auto check = [&](QWidget* control, const QString& text, const QRect& box, bool wrap) {
        const std::string why = Clipping(control->fontMetrics(), text, box, wrap);
        if (!why.empty())
            clipped.push_back(control->objectName().toStdString() + " \"" + text.toStdString() +
                              "\": " + why);
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull() || label->text().isEmpty()) continue;
        const QString shown = label->buddy() != nullptr
                                  ? ui::StripMnemonic(label->text().toStdString())
                                  : label->text();
        check(label, shown, label->contentsRect(), label->wordWrap());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (button->text().isEmpty()) continue;
        check(button, ui::StripMnemonic(button->text().toStdString()), ButtonTextBox(button),
              false);
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        // The caption sits in the frame's top line, inset from both of its ends.
        const int inset = group->fontMetrics().horizontalAdvance(QLatin1Char('M'));
        check(group, ui::StripMnemonic(group->title().toStdString()),
              QRect(0, 0, group->width() - inset, group->fontMetrics().height()), false);
    }
    return clipped;
}

TEST(TemplateTextFit, EveryTextOfEveryTemplateShowsWholeAtThreeFontSizes) {
    const QFont desktop = QApplication::font();
    for (const double scale : {1.0, 1.25, 1.5}) {
        QFont font = desktop;
        font.setPointSizeF(desktop.pointSizeF() * scale);
        QApplication::setFont(font);
        for (const ui::DialogTemplate* dialog : resources::AllDialogs()) {
            SCOPED_TRACE(testing::Message() << "template " << dialog->id << " at " << scale << " x "
                                            << desktop.pointSizeF() << " pt");
            QWidget window;
            ui::CreateTemplateControls(*dialog, &window, ui::ControlHandlers{});
            for (const std::string& text : ClippedTexts(&window)) ADD_FAILURE() << text;
        }
    }
    QApplication::setFont(desktop);
}

}  // namespace
