/*
 * Filters what the user types or pastes into a line edit, rewriting the text after each edit.
 */
#include "core/widgets/input_filter.h"

#include <QLineEdit>

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

void keepOnlyCharacters(QLineEdit *field, std::function<bool(QChar)> allowed)
{
    if (!field)
        return;
    QObject::connect(field, &QLineEdit::textEdited, field, [field, allowed = std::move(allowed)](const QString &text) {
        const int caret = field->cursorPosition();
        QString kept;
        kept.reserve(text.size());
        int keptCaret = 0;
        for (int i = 0; i < text.size(); ++i) {
            if (!allowed(text.at(i)))
                continue;
            kept.append(text.at(i));
            // Counts the kept characters before the caret: with digits only, "+963 93-1" and the
            // caret at 7 give "963931" and caret 5.
            if (i < caret)
                ++keptCaret;
        }
        if (kept == text)
            return;
        // setText does not emit textEdited, so this handler is not entered again.
        field->setText(kept);
        field->setCursorPosition(keptCaret);
    });
}
