#pragma once

#include <QString>

// Data (from the back end or the user) shown in widgets that read markup or mnemonics.
//
// A tool tip that looks like HTML is drawn as HTML by Qt (a name beginning with "<img src=...>"
// would draw a picture read from the disk): `plainToolTip` gives the text as a tool tip that is
// always shown as it is. An empty text stays empty (no tip).
QString plainToolTip(const QString &text);

// A button's or a chip's text: "&" marks a keyboard shortcut there and is not shown, so every "&"
// is doubled and the text reads as it is ("شاي & قهوة").
QString literalButtonText(const QString &text);
