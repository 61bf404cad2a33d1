/*
 * Stacks an icon tile at the top of a card and a title and value line at the bottom, over a
 * background the card paints itself. The constructor creates the children once, while margins,
 * tile size and title font are set in applyScale(), which is bound to ScreenScale. setValue()
 * hands new text to the value line and then rebuilds the accessible name.
 */
#include "core/widgets/stat_card.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/fit_value_line.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

StatCard::StatCard(const QString &title, const QString &value, const QString &unit, AppIcon icon,
                   const QColor &iconColor, const QColor &iconBackground, QWidget *parent)
    : QWidget(parent), m_iconBackground(iconBackground)
{
    setObjectName(QStringLiteral("statCard"));
    m_tile = new QWidget(this);
    m_tile->setObjectName(QStringLiteral("statCardIcon"));
    // Makes the tile draw the background that applyScale() gives it by style sheet.
    m_tile->setAttribute(Qt::WA_StyledBackground);
    m_icon = new IconView(icon, iconColor, 16, m_tile);
    auto *tileLayout = new QHBoxLayout(m_tile);
    tileLayout->addWidget(m_icon, 0, Qt::AlignCenter);

    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("statCardTitle"));
    // A title that looks like markup is shown literally.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    m_valueLine = new FitValueLine(value, unit, FitValueLine::Look{}, this);
    m_valueLine->setObjectName(QStringLiteral("statCardValue"));

    auto *column = new QVBoxLayout(this);
    column->addWidget(m_tile, 0, Qt::AlignLeading | Qt::AlignTop);
    // The stretch takes the spare height, which keeps the title and value at the bottom edge.
    column->addStretch(1);
    column->addWidget(m_title);
    column->addWidget(m_valueLine);
    setAccessibleName(title + QStringLiteral("، ") + m_valueLine->accessibleName());
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString StatCard::title() const { return m_title->text(); }
QString StatCard::value() const { return m_valueLine->value(); }
QString StatCard::unit() const { return m_valueLine->unit(); }

void StatCard::setValue(const QString &value, const QString &unit)
{
    m_valueLine->set(value, unit);
    // Read back after set(), so the spoken name carries the new value.
    setAccessibleName(m_title->text() + QStringLiteral("، ") + m_valueLine->accessibleName());
}

void StatCard::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setContentsMargins(s.wi(14), s.hi(14), s.wi(14), s.hi(14));
    layout()->setSpacing(s.hi(4));
    // The fixed size below already includes the padding around the icon.
    m_tile->layout()->setContentsMargins(0, 0, 0, 0);
    // The icon's 16 plus 8 on each side: 32 by 32 when unscaled, and square at other scales
    // because both sides use the width scale.
    m_tile->setFixedSize(s.wi(16) + 2 * s.wi(8), s.wi(16) + 2 * s.wi(8));
    // The id selector limits the rule to the tile, so the icon inside does not take on the
    // background.
    m_tile->setStyleSheet(QStringLiteral("#statCardIcon { background: %1; border-radius: %2px; }")
                              .arg(AppColors::css(m_iconBackground))
                              .arg(s.ri(8)));
    m_title->setFont(AppTheme::font(10, QFont::Bold));
    update();
}

void StatCard::paintEvent(QPaintEvent *)
{
    paintCard(this, 12);
}
