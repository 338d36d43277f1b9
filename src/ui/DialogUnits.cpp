/*
 * Converts template measurements to pixels for a given font. DialogFont supplies the font,
 * DialogBaseUnits measures it, and the Map functions scale by that measure, so base units taken
 * from one font do not suit a layout drawn in another. AccentRoom stands apart: it draws sample
 * capitals and looks for their topmost ink.
 */
#include "ui/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace ui {
namespace {

// Rounds halves away from zero, handling the sign apart because integer division truncates: 7 * 1
// / 2 gives 4 and -7 * 1 / 2 gives -4. The product is 64-bit so that it cannot overflow; the
// denominator must be positive.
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
        // pointSizeF is -1 for a font sized in pixels, so 8 stands in. With a 10 point desktop
        // font, a template's 12 becomes 10 * 12 / 8 = 15.
        const qreal desktop = font.pointSizeF() > 0 ? font.pointSizeF() : kClassicPointSize;
        font.setPointSizeF(desktop * pointSize / kClassicPointSize);
    }
    return font;
}

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing by 26 gives twice the average width, and adding 1 before halving rounds it: 390
    // pixels give 15, then 8. Neither unit falls below 1, which would map lengths to nothing.
    return QSize(qMax(1, (letters / 26 + 1) / 2), qMax(1, metrics.height()));
}

QRect MapDialogRect(const QRect& dialogUnits, QSize baseUnits) {
    const int left = MulDiv(dialogUnits.x(), baseUnits.width(), 4);
    const int top = MulDiv(dialogUnits.y(), baseUnits.height(), 8);
    // The size is mapped by itself, not from the mapped edges, so controls of equal size stay
    // equal wherever they stand.
    const QSize size = MapDialogSize(dialogUnits.width(), dialogUnits.height(), baseUnits);
    return QRect(QPoint(left, top), size);
}

QSize MapDialogSize(int cx, int cy, QSize baseUnits) {
    return QSize(MulDiv(cx, baseUnits.width(), 4), MulDiv(cy, baseUnits.height(), 8));
}

int AccentRoom(const QFont& font) {
    // Measured on the drawn marks, smoothing included, once per font.
    static QHash<QString, int> measured;
    const auto known = measured.constFind(font.key());
    if (known != measured.constEnd()) return *known;
    const QFontMetrics metrics(font);
    const QString probe = QString::fromUtf8("\u00C5\u00D6\u00C9\u01D7\u1EAA\u1ED6");
    // Three line heights down, which leaves blank rows above the text for marks that rise past the
    // ascent.
    const int baseline = 3 * metrics.height();
    QImage image(metrics.horizontalAdvance(probe) + 8, baseline + metrics.height(),
                 QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(4, baseline, probe);
    }
    // Stays at the baseline when no ink is found, which makes the room 0.
    int top = baseline;
    for (int y = 0; y < baseline && top == baseline; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] < 0xF0) {
                top = y;
                break;
            }
        }
    }
    // With the baseline at 60, top ink at 41 and an ascent of 16, the room is 3.
    const int room = qMax(0, baseline - top - metrics.ascent());
    measured.insert(font.key(), room);
    return room;
}

}  // namespace ui
