/*
 * Escapes text for the places where Qt would interpret it, so that tooltips and window titles show
 * it literally.
 */
#include "ui/PlainText.h"

#include <QToolTip>
#include <QWidget>

namespace ui {

QString PlainToolTipText(const QString& text) {
    // The leading tag makes Qt's guess come out as rich text every time, so the escapes below are
    // always decoded; the pre style keeps runs of blanks and prevents wrapping.
    QString html = QStringLiteral("<p style='white-space:pre'>");
    html.reserve(html.size() + text.size() + 16);
    // Each character is escaped on its own in one pass, so the "&" of an entity just written is
    // never escaped again.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is one break.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            html += QStringLiteral("<br>");
        } else if (c == u'<') {
            html += QStringLiteral("&lt;");
        } else if (c == u'>') {
            html += QStringLiteral("&gt;");
        } else if (c == u'&') {
            html += QStringLiteral("&amp;");
        } else if (c == u'"') {
            html += QStringLiteral("&quot;");
        } else {
            html += c;
        }
    }
    html += QStringLiteral("</p>");
    return html;
}

void ShowPlainToolTip(const QPoint& globalPos, const QString& text, QWidget* widget,
                      const QRect& area) {
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(globalPos, PlainToolTipText(text), widget, area);
}

void SetPlainWindowTitle(QWidget* window, const QString& text) {
    // Every "[*]" doubled stands for itself.
    QString title = text;
    // A title "a[*]" is passed on as "a[*][*]", which Qt shows as "a[*]".
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window->setWindowTitle(title);
}

}  // namespace ui
