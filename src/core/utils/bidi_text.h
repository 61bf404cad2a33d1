#pragma once

#include <QString>

// Left-to-right runs inside right-to-left text, each wrapped in a left-to-right isolate (U+2066 …
// U+2069) so that it reads in its own direction as one piece. Without it the bidi algorithm
// reorders a path's parts around its slashes ("/home/owner/Desktop/x.pdf" read from the right
// starts with "x.pdf/") and an English error's words around their punctuation.
//
// A run is a stretch of blank-separated words that begins with a word whose first strong letter
// is a left-to-right one, or that is a path (begins with "/", "\", "~/" or a drive such as
// "C:\"), and goes on up to the next word whose first strong letter is right to left (words
// without strong letters, numbers and signs, belong to it). A path is one word up to the next
// blank even where it holds Arabic (a file named in Arabic).
// Text that already holds bidi controls is given back as it is: whoever put them there chose.
QString isolateLeftToRightRuns(const QString &text);
