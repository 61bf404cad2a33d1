#pragma once

#include <QString>

class QLineEdit;

// A text field's text with its caret (no selection).
struct TextEditValue
{
    QString text;
    int caret = 0;
    bool operator==(const TextEditValue &) const = default;
};

// Groups the integer part of a typed number in threes with commas as the user types; only the
// first point survives, digits after later points join the decimal part. The caret moves by as
// much as the text grew or shrank.
class ThousandsSeparatorInputFormatter
{
public:
    // `edited` is the text after the user's edit with the caret (selection end) where it left it;
    // the result depends on it alone (`old` is the text before the edit, unused).
    static TextEditValue formatEditUpdate(const TextEditValue &old, const TextEditValue &edited);

    // Keeps only the digits 0-9 and ".", the caret staying on the same character.
    static TextEditValue filterDigitsAndPoint(const TextEditValue &edited);

    // Runs the digits filter and then the grouping on every edit the user makes in `field`.
    static void attach(QLineEdit *field);
};
