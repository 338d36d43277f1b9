#include "ui/DialogUnits.h"

#include <QFontMetrics>

namespace ui {
namespace {

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

}  // namespace

// Every template face maps to the desktop's sans-serif.
QFont DialogFont(std::string_view /*faceName*/, int pointSize) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(pointSize > 0 ? pointSize : 8);
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    return QSize(qMax(1, metrics.averageCharWidth()), qMax(1, metrics.height()));
}

QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits) {
    const int left = MulDiv(dialogUnits.x(), baseUnits.width(), 4);
    const int top = MulDiv(dialogUnits.y(), baseUnits.height(), 8);
    const QSize size = MapDialogSize(dialogUnits.width(), dialogUnits.height(), baseUnits);
    return QRect(QPoint(left, top), size);
}

QSize MapDialogSize(int cx, int cy, QSize baseUnits) {
    return QSize(MulDiv(cx, baseUnits.width(), 4), MulDiv(cy, baseUnits.height(), 8));
}

}  // namespace ui
