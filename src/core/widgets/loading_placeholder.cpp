/*
 * Builds a row of spinner and label over a painted card, and leaves every pixel size to
 * applyScale(), which the constructor binds to the screen scale.
 */
#include "core/widgets/loading_placeholder.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>

LoadingPlaceholder::LoadingPlaceholder(const QString &text, const QColor &color, QWidget *parent)
    : QWidget(parent), m_color(color)
{
    setObjectName(QStringLiteral("loadingPlaceholder"));
    m_spinner = new ProgressSpinner(color, 2, this);
    m_label = new QLabel(text, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    auto *row = new QHBoxLayout(this);
    row->addWidget(m_spinner);
    row->addWidget(m_label, 1);
    // Bound last, because applyScale() uses the spinner, the label and the layout created above.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString LoadingPlaceholder::text() const { return m_label->text(); }

// Horizontal lengths go through wi() and vertical ones through hi(). The spinner takes wi() for
// both sides, so it stays square.
void LoadingPlaceholder::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_spinner->setFixedSize(s.wi(16), s.wi(16));
    layout()->setContentsMargins(s.wi(12), s.hi(12), s.wi(12), s.hi(12));
    layout()->setSpacing(s.wi(10));
    m_label->setFont(AppTheme::font(12));
    update();
}

void LoadingPlaceholder::paintEvent(QPaintEvent *)
{
    paintCard(this, 8);
}
