/*
 * Keeps the full text apart from the text QLabel shows, and works out the shown text again
 * whenever the text, the line limit, the width or the font changes. All these paths meet in elide,
 * which asks fitted for the cut text and sets the tool tip to match.
 */
#include "core/widgets/elided_label.h"

#include "core/widgets/plain_text.h"

#include <QEvent>
#include <QTextLayout>

ElidedLabel::ElidedLabel(const QString &text, const QColor &color, QWidget *parent) : QLabel(parent), m_full(text)
{
    setTextFormat(Qt::PlainText);
    // The text's own width is ignored, so a layout can make the label narrower than its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
    setText(text);
    setProperty("fullText", text);
}

void ElidedLabel::setFullText(const QString &text)
{
    m_full = text;
    // The property follows m_full, since text() may hold only the cut version.
    setProperty("fullText", text);
    elide();
}

void ElidedLabel::setMaximumLines(int lines)
{
    // Zero or a negative count becomes one line.
    m_lines = std::max(1, lines);
    elide();
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        elide();
}

void ElidedLabel::elide()
{
    // A label without a width yet is measured as one pixel wide.
    const QString shown = fitted(std::max(1, width()));
    setText(shown);
    // what the ellipsis cut is still there to read
    setToolTip(shown == m_full ? QString() : plainToolTip(m_full));
}

// One line is left to the font metrics. For more, a text layout finds the breaks: with a limit of
// 2, the first line is kept as wrapped and the second takes everything from its start onwards, cut
// to the width.
QString ElidedLabel::fitted(int width) const
{
    if (m_lines <= 1)
        return fontMetrics().elidedText(m_full, Qt::ElideRight, width);
    QTextLayout layout(m_full, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() + 1 == m_lines) {
            // the last line allowed takes the rest, cut
            lines << fontMetrics().elidedText(m_full.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << m_full.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    const QString shown = lines.join(QLatin1Char('\n'));
    // a text that fits whole is shown as it is
    return shown.simplified() == m_full.simplified() ? m_full : shown;
}
