#pragma once

#include <functional>

class QChar;
class QLineEdit;

// Lets only the characters `allowed` accepts into the user's edits of `field`, typed or pasted
// (a pasted "+963 93-1" keeps its digits), the caret staying on the same character. Text the
// program sets is taken as it is.
void keepOnlyCharacters(QLineEdit *field, std::function<bool(QChar)> allowed);

bool isAsciiDigit(QChar c);
