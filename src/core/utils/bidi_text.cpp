/*
 * Cuts the text into blank-separated words, gives each a direction, then copies the text through
 * once, adding isolate marks around each run. Blanks and word order are kept, so the result is the
 * input plus pairs of marks.
 */
#include "core/utils/bidi_text.h"

#include <QList>

namespace {

enum class WordDirection { leftToRight, rightToLeft, neutral };

bool isBidiControl(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F
        || u == 0x061C;
}

bool isPath(QStringView word)
{
    if (word.startsWith(u'/') || word.startsWith(u'\\') || word.startsWith(u"~/"))
        return true;
    // a drive: "C:\" or "C:/"
    return word.size() >= 3 && word[0].isLetter() && word[0].unicode() < 0x80 && word[1] == u':'
        && (word[2] == u'\\' || word[2] == u'/');
}

WordDirection directionOf(QStringView word)
{
    // Tested before the letters, since a path such as "/ملف.pdf" would otherwise count as right to
    // left by its first strong letter.
    if (isPath(word))
        return WordDirection::leftToRight;
    for (const QChar c : word) {
        switch (c.direction()) {
        case QChar::DirL:
            return WordDirection::leftToRight;
        case QChar::DirR:
        case QChar::DirAL:
            return WordDirection::rightToLeft;
        // Digits and signs decide nothing; a word made only of them ends up neutral.
        default:
            break;
        }
    }
    return WordDirection::neutral;
}

struct Word
{
    qsizetype start;
    qsizetype end;  // one past the last character
    WordDirection direction;
};

} // namespace

QString isolateLeftToRightRuns(const QString &text)
{
    for (const QChar c : text) {
        if (isBidiControl(c))
            return text;
    }
    QList<Word> words;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace())
            ++end;
        words.append(Word{i, end, directionOf(QStringView(text).mid(i, end - i))});
        i = end;
    }
    QString out;
    out.reserve(text.size() + 8);
    // Index of the first character of the text not yet written to the output.
    qsizetype copied = 0;
    for (qsizetype w = 0; w < words.size(); ++w) {
        // A neutral word cannot open a run: in "80 refused" only "refused" is wrapped.
        if (words[w].direction != WordDirection::leftToRight)
            continue;
        // the run goes on over the words up to a right-to-left one: "refused (127.0.0.1:80)"
        qsizetype last = w;
        while (last + 1 < words.size() && words[last + 1].direction != WordDirection::rightToLeft)
            ++last;
        out += QStringView(text).mid(copied, words[w].start - copied);
        out += QChar(0x2066);
        out += QStringView(text).mid(words[w].start, words[last].end - words[w].start);
        out += QChar(0x2069);
        copied = words[last].end;
        // The loop's own increment then lands on the right-to-left word that ended the run, or
        // past the end.
        w = last;
    }
    out += QStringView(text).mid(copied);
    return out;
}
