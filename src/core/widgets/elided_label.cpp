#include "core/widgets/elided_label.h"

#include "core/widgets/plain_text.h"

#include <QEvent>

ElidedLabel::ElidedLabel(const QString &text, const QColor &color, QWidget *parent) : QLabel(parent), m_full(text)
{
    setTextFormat(Qt::PlainText);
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
    setProperty("fullText", text);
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
    const QString shown = fontMetrics().elidedText(m_full, Qt::ElideRight, std::max(1, width()));
    setText(shown);
    // what the ellipsis cut is still there to read
    setToolTip(shown == m_full ? QString() : plainToolTip(m_full));
}
