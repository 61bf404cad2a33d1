/*
 * Paints a push button by hand and runs one stored action when it is clicked. The enabled flag,
 * m_loading and the values given to setFillColor decide its look: the setters change them and
 * request a repaint, and paintEvent derives the fill, the focus ring and the label from them. The
 * spinner is a child widget outside any layout, so applyScale and resizeEvent both have to centre
 * it.
 */
#include "core/widgets/app_primary_button.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QPainter>

AppPrimaryButton::AppPrimaryButton(const QString &label, std::function<void()> onPressed, bool isLoading,
                                   QWidget *parent)
    : QAbstractButton(parent), m_onPressed(std::move(onPressed)), m_fill(AppColors::ink),
      m_spinner(new ProgressSpinner(Qt::white, 2, this))
{
    setObjectName(QStringLiteral("appPrimaryButton"));
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_spinner->setObjectName(QStringLiteral("appPrimaryButtonSpinner"));
    m_spinner->hide();
    // The loading test still counts if a form enables the button again during loading. An empty
    // action is skipped, since calling an empty std::function throws.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!m_loading && m_onPressed)
            m_onPressed();
    });
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    setLoading(isLoading);
}

void AppPrimaryButton::setLoading(bool loading)
{
    m_loading = loading;
    // disabled while loading, so a press (mouse, Space or Enter) does nothing
    setEnabled(!loading);
    m_spinner->setVisible(loading);
    update();
}

// Called with a colour alone, this also turns on dimming while loading, which is off until then.
void AppPrimaryButton::setFillColor(const QColor &color, bool dimWhenDisabled)
{
    m_fill = color;
    m_dimWhenDisabled = dimWhenDisabled;
    update();
}

QSize AppPrimaryButton::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(text()) + 48, height() > 0 ? height() : 48};
}

void AppPrimaryButton::applyScale()
{
    setFont(AppTheme::font(14, QFont::Bold));
    setFixedHeight(ScreenScale::instance().hi(48));
    m_spinner->setFixedSize(ScreenScale::instance().wi(20), ScreenScale::instance().wi(20));
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
    updateGeometry();
}

void AppPrimaryButton::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // A button 320 wide with a spinner of 20 puts it at x = 150.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void AppPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // a button that cannot be pressed yet is dimmed; with dimWhenDisabled a loading one too
    const bool dimmed = !isEnabled() && (m_dimWhenDisabled || !m_loading);
    QColor fill = m_fill;
    // Dimming wins over the other shades, and pressed is tested before hover because a pressed
    // button is usually under the mouse too.
    if (dimmed)
        fill.setAlphaF(0.4);
    else if (!m_loading && isDown())
        fill = m_fill == AppColors::ink ? AppColors::inkDeep : m_fill.darker(130);
    else if (!m_loading && underMouse())
        fill = m_fill.lighter(125);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const double radius = ScreenScale::instance().r(10);
    drawRoundedBox(painter, QRectF(rect()), radius);
    if (hasFocus() && !m_loading) {
        // The 2-pixel pen is centred on its path, so an inset of 1 keeps the whole ring inside the
        // widget.
        painter.setPen(QPen(AppColors::amber, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }
    if (m_loading)
        return;
    painter.setPen(dimmed ? QColor(255, 255, 255, 204) : QColor(Qt::white));
    painter.drawText(rect(), Qt::AlignCenter, text());
}
