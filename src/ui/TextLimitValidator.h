#pragma once

#include <QValidator>

class QLineEdit;

namespace ui {

// The text limit of a single-line edit box, in characters (code points): typing or pasting
// past the limit is refused, while a longer text set by the program stays whole and may still
// be shortened. QLineEdit::setMaxLength would cut such a text and count UTF-16 units instead.
class TextLimitValidator final : public QValidator {
  public:
    TextLimitValidator(QLineEdit* edit, int limit);

    State validate(QString& input, int& position) const override;

    // Installs or replaces the limit of an edit box; 0 removes it.
    static void Apply(QLineEdit* edit, int limit);
    // Sets an edit box's text from the program: kept whole whatever the limit.
    static void SetText(QLineEdit* edit, const QString& text);

  private:
    int m_limit;
    // Characters in the box after the last accepted change; the user may shorten a text that
    // is over the limit but not lengthen it.
    mutable qsizetype m_length = 0;
    bool m_programmatic = false;
};

}  // namespace ui
