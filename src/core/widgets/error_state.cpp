/*
 * Shows an error icon, a message and a retry button in a centred column. A click on the button
 * reaches the owner in two ways, through the callback given at construction and through the
 * retryRequested signal. Fonts, margins and the button's style are set in applyScale, which is
 * bound to the screen scale once all the children exist.
 */
#include "core/widgets/error_state.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_view.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ErrorState::ErrorState(const QString &message, std::function<void()> onRetry, QWidget *parent)
    : QWidget(parent), m_onRetry(std::move(onRetry))
{
    setObjectName(QStringLiteral("errorState"));
    m_icon = new IconView(AppIcon::errorOutline, AppColors::red, 40, this);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("errorStateMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::css(AppColors::red)));

    m_retry = new QPushButton(QStringLiteral("إعادة المحاولة"), this);
    m_retry->setObjectName(QStringLiteral("errorStateRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setIcon(AppIcons::icon(AppIcon::refresh, Qt::white));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function throws. The signal goes
        // out in either case, after the callback has returned, so a listener doing the same work
        // as the callback would do it twice.
        if (m_onRetry)
            m_onRetry();
        Q_EMIT retryRequested();
    });

    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_message);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

QString ErrorState::message() const { return m_message->text(); }

void ErrorState::setMessage(const QString &message) { m_message->setText(message); }

void ErrorState::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    // The cast holds because the constructor installs a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(s.wi(24), s.hi(16), s.wi(24), s.hi(16));
    column->setSpacing(s.hi(12));
    m_message->setFont(AppTheme::font(13));
    m_retry->setFont(AppTheme::font(13, QFont::Bold));
    m_retry->setIconSize(QSize(s.wi(18), s.wi(18)));
    // The arg calls fill %1 to %6 in order, so a new marker needs its value at the matching place
    // in the chain.
    m_retry->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: white; border: none; border-radius: %2px; padding: %3px %4px; }"
        "QPushButton:hover { background: %5; }"
        "QPushButton:pressed { background: %6; }")
        .arg(AppColors::css(AppColors::ink)).arg(s.ri(10)).arg(s.hi(8)).arg(s.wi(18))
        .arg(AppColors::css(AppColors::ink.lighter(130))).arg(AppColors::css(AppColors::inkDeep)));
}
