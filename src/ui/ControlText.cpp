/*
 * Reads and writes a widget's text by finding its kind with a chain of casts. Both directions test
 * the same kinds in the same order, so a text is read from the property it was written to, and a
 * widget of no listed kind uses its window title. Strings cross the interface as UTF-8.
 */
#include "ui/ControlText.h"

#include "ui/PlainText.h"
#include "ui/QuietUpdate.h"
#include "ui/TextLimitValidator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace ui {

std::string GetControlText(const QWidget* control) {
    if (control == nullptr) return {};
    if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text().toStdString();
    if (auto* text = qobject_cast<const QPlainTextEdit*>(control))
        return text->toPlainText().toStdString();
    if (auto* label = qobject_cast<const QLabel*>(control)) return label->text().toStdString();
    if (auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text().toStdString();
    if (auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText().toStdString();
    if (auto* group = qobject_cast<const QGroupBox*>(control)) return group->title().toStdString();
    // Qt takes "[*]" in a window title as the place of the modified mark and a doubled one as the
    // literal text, so a pair is folded back to one here.
    return control->windowTitle()
        .replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"))
        .toStdString();
}

void SetControlText(QWidget* control, const std::string& text) {
    if (control == nullptr) return;
    const QString value = QString::fromStdString(text);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        TextLimitValidator::SetText(edit, value);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        // Under its default automatic format QLabel would render a text that looks like HTML as
        // markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        button->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const QuietUpdate quiet(combo);
        if (combo->isEditable()) {
            combo->setEditText(value);
        } else {
            // MatchFixedString ignores case, so "ok" selects "OK"; with no match findText gives
            // -1, which clears the selection.
            combo->setCurrentIndex(combo->findText(value, Qt::MatchFixedString));
        }
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        group->setTitle(value);
    } else {
        SetPlainWindowTitle(control, value);
    }
}

QString StripMnemonic(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An ampersand is dropped and the character after it copied unexamined, so "A&&B&" gives
        // "A&B": the second of the pair is kept and the last one, with nothing after it, is
        // skipped. Working on bytes is enough, as "&" does not occur inside a multibyte UTF-8
        // sequence.
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        else if (text[i] == '&')
            continue;
        plain.push_back(text[i]);
    }
    return QString::fromStdString(plain);
}

}  // namespace ui
