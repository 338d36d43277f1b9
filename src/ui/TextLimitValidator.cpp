/*
 * Limits the text typed into a line edit to a number of code points, while SetText lets the
 * program put in a longer one, which the user can then shorten step by step.
 */
#include "ui/TextLimitValidator.h"

#include <QLineEdit>

namespace ui {
namespace {

// Skipping low surrogates counts a pair once: a letter and an emoji outside the basic plane make
// three units but two code points.
qsizetype CodePoints(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isLowSurrogate()) ++count;
    }
    return count;
}

}  // namespace

TextLimitValidator::TextLimitValidator(QLineEdit* edit, int limit)
    : QValidator(edit), m_limit(limit), m_length(CodePoints(edit->text())) {}

QValidator::State TextLimitValidator::validate(QString& input, int& /*position*/) const {
    const qsizetype length = CodePoints(input);
    // With a limit of 5 and 8 present, cutting to 7 passes and lowers m_length, so going back to 8
    // is refused.
    if (!m_programmatic && length > m_limit && length > m_length) return Invalid;
    m_length = length;
    return Acceptable;
}

void TextLimitValidator::SetText(QLineEdit* edit, const QString& text) {
    auto* limit = dynamic_cast<TextLimitValidator*>(const_cast<QValidator*>(edit->validator()));
    if (limit != nullptr) limit->m_programmatic = true;
    edit->setText(text);
    if (limit != nullptr) {
        limit->m_programmatic = false;
        limit->m_length = CodePoints(edit->text());
    }
}

void TextLimitValidator::Apply(QLineEdit* edit, int limit) {
    if (edit == nullptr) return;
    const QValidator* previous = edit->validator();
    if (limit > 0)
        edit->setValidator(new TextLimitValidator(edit, limit));
    else
        edit->setValidator(nullptr);
    if (previous != nullptr && previous->parent() == edit) delete previous;
}

}  // namespace ui
