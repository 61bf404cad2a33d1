#pragma once

#include <QString>
#include <Qt>

class QFont;
class QPainter;
class QRectF;

// Lines of text that cards paint themselves, shaped once. A card painted its texts by measuring,
// cutting and drawing each one, and each of those shaped the text anew; a screen of cards spent a
// third of its painting there. These keep each line's cut text and glyphs (as QStaticText) by its
// text, font, width and direction, so a repaint only draws them.
//
// For the user-interface thread: widgets paint there.
namespace PaintedText {

// In which direction a line runs: the painter's layout direction (as QPainter::drawText(rect,
// flags, text) sets it); always left to right, for amounts, numbers and dates; or the text's own,
// by its first strong letter, as a label sets it ("  S-1001" keeps its spaces at the left in a
// right-to-left card). The alignment is then read in that direction too, as a QTextOption with it
// reads it.
enum class Direction { painter, leftToRight, ofText };

// Draws `text` on one line in `box`, with the painter's font and pen, placed as
// QPainter::drawText would place it for `alignment`. With `elide` a line wider than the box is
// cut at its end with "…" (QFontMetricsF::elidedText); a line that does not fit is clipped to the
// box, as drawText clips it.
void drawLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
              Direction direction = Direction::painter, bool elide = true);

// The width of `text` on one line in `font` (QFontMetricsF::horizontalAdvance), kept likewise.
double advance(const QFont &font, const QString &text);

} // namespace PaintedText
