#pragma once

#include <QLabel>
#include <QTextDocument>
#include <QToolTip>

#include <ostream>

// Test failures print a QString as its text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace testing_support {

// What a text of the given format shows, as QLabel and the tooltip decide it: an automatic
// format is rich when the text looks like markup.
inline QString ShownText(const QString& text, Qt::TextFormat format) {
    const bool rich =
        format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

inline QString ShownText(const QLabel* label) {
    return ShownText(label->text(), label->textFormat());
}

// The tooltip's text as it shows; empty when no tooltip shows. The tip guesses its format.
inline QString ShownToolTip() {
    return QToolTip::isVisible() ? ShownText(QToolTip::text(), Qt::AutoText) : QString();
}

}  // namespace testing_support
