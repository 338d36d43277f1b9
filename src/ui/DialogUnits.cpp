#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

namespace ui {
namespace {

int MulDiv(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : -((-product + half) / denominator));
}

constexpr int kClassicPointSize = 8;

}  // namespace

QFont DialogFont(std::string_view /*faceName*/, int pointSize) {
    QFont font = QApplication::font();
    if (pointSize > 0 && pointSize != kClassicPointSize) {
        const qreal desktop = font.pointSizeF() > 0 ? font.pointSizeF() : kClassicPointSize;
        font.setPointSizeF(desktop * pointSize / kClassicPointSize);
    }
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize(qMax(1, (letters / 26 + 1) / 2), qMax(1, metrics.height()));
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
