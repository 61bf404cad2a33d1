/*
 * Shows an icon over a message, centred in the space given. Both constructors make only the icon
 * and leave the rest to build, which lays out the column and binds applyScale to the screen scale.
 */
#include "core/widgets/empty_state.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString &message, AppIcon icon, QWidget *parent) : QWidget(parent)
{
    m_icon = new IconView(icon, AppColors::muted, 50, this);
    build(message);
}

EmptyState::EmptyState(const QString &message, const QIcon &icon, QWidget *parent) : QWidget(parent)
{
    m_icon = new IconView(icon, 50, this);
    build(message);
}

// Needs m_icon to exist already, since it goes into the column here.
void EmptyState::build(const QString &message)
{
    setObjectName(QStringLiteral("emptyState"));
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("emptyStateMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::muted)));
    auto *column = new QVBoxLayout(this);
    // Equal stretches above and below keep the pair in the middle of the height.
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    // Added without an alignment, so the message gets the full width to wrap in and centres its
    // own lines.
    column->addWidget(m_message);
    column->addStretch(1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString EmptyState::message() const { return m_message->text(); }

void EmptyState::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    layout()->setSpacing(s.hi(12));
    layout()->setContentsMargins(s.wi(24), s.hi(16), s.wi(24), s.hi(16));
    m_message->setFont(AppTheme::font(13));
}
