/*
 * Regroups a line edit's text after each edit by the user. attach() listens to textEdited, sends
 * text and caret through filterDigitsAndPoint() and then formatEditUpdate(), and writes the result
 * back. The filter has to run first, since grouping counts every character before the first point
 * as a digit.
 */
#include "core/widgets/thousands_separator_input_formatter.h"

#include <QLineEdit>
#include <QStringList>

namespace {
QString groupThousands(const QString &digits)
{
    // A comma goes in where the digits left are a non-zero multiple of three: 1234567 gets one
    // after 1 (six left) and after 4 (three left).
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        out.append(digits.at(i));
        const qsizetype left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out.append(QLatin1Char(','));
    }
    return out;
}
} // namespace

TextEditValue ThousandsSeparatorInputFormatter::formatEditUpdate(const TextEditValue &, const TextEditValue &edited)
{
    if (edited.text.isEmpty())
        return {edited.text, 0};  // a caret left beyond the old text has nowhere else to be
    QString plain = edited.text;
    plain.remove(QLatin1Char(','));
    // 12.3.4 becomes 12 and .34, while 12. keeps its point so the user can type on.
    const QStringList pieces = plain.split(QLatin1Char('.'));
    const QString integerPart = pieces.first();
    QString decimalPart;
    if (pieces.size() > 1)
        decimalPart = QLatin1Char('.') + pieces.mid(1).join(QString());
    const QString result = groupThousands(integerPart) + decimalPart;
    // 1234 with the caret at 4 becomes 1,234 with it at 5; the clamp stops a shrinking text from
    // pushing a caret at 0 below zero.
    const int caret = std::clamp(edited.caret + int(result.size() - edited.text.size()), 0, int(result.size()));
    return {result, caret};
}

TextEditValue ThousandsSeparatorInputFormatter::filterDigitsAndPoint(const TextEditValue &edited)
{
    TextEditValue out;
    out.text.reserve(edited.text.size());
    out.caret = 0;
    const int caret = std::clamp(edited.caret, 0, int(edited.text.size()));
    for (int i = 0; i < edited.text.size(); ++i) {
        const QChar c = edited.text.at(i);
        const bool keep = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
        if (keep) {
            out.text.append(c);
            // 1,2345 with the caret at 6 yields 12345 with it at 5.
            if (i < caret)
                ++out.caret;
        }
    }
    return out;
}

void ThousandsSeparatorInputFormatter::attach(QLineEdit *field)
{
    if (!field)
        return;
    // Only the user's own edits are formatted; text the program sets is taken as it is.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        const TextEditValue filtered = filterDigitsAndPoint({text, field->cursorPosition()});
        const TextEditValue shown = formatEditUpdate({}, filtered);
        // setText() does not emit textEdited, so this cannot recurse; it does clear the undo
        // history, hence the check. It also moves the caret to the end, so the caret is set
        // afterwards.
        if (shown.text != text)
            field->setText(shown.text);
        field->setCursorPosition(shown.caret);
    });
}
