#pragma once

#include <QString>

// The text a button draws for its text(): "&&" is one "&", a lone "&" marks the next letter as
// the keyboard shortcut and is not drawn.
inline QString drawnButtonText(const QString &text)
{
    QString drawn;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        drawn.append(text.at(i));
    }
    return drawn;
}
