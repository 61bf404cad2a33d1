/*
 * Builds the full-page notice for a disabled account and wires its one button to the auth bloc. A
 * click adds LogoutRequested to the bloc, and the page itself changes only when the bloc later
 * publishes AuthInitial, which swaps every page for the login view. The bloc is looked up lazily,
 * from the show event or the click, and listened to once per bloc found. Sizes, fonts and the
 * button's style sheet live in applyScale, which is bound to the screen scale.
 */
#include "features/dashboard/presentation/widgets/disabled_account_view.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/icon_view.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DisabledAccountView::DisabledAccountView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("disabled_account"));
    // A plain child QWidget paints no background of its own, so without this flag the Window
    // colour set below would not show.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, AppColors::pageBackground);
    setPalette(pal);

    m_icon = new IconView(AppIcon::block, AppColors::red, 64, this);
    m_title = new QLabel(QStringLiteral("هذا الحساب معطل حالياً"), this);
    m_title->setObjectName(QStringLiteral("disabled_account_title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_text = new QLabel(QStringLiteral("يرجى التواصل مع الإدارة لتفعيل الحساب"), this);
    m_text->setObjectName(QStringLiteral("disabled_account_text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));

    m_logout = new QPushButton(QStringLiteral("تسجيل الخروج"), this);
    m_logout->setObjectName(QStringLiteral("disabled_account_logout"));
    m_logout->setCursor(Qt::PointingHandCursor);
    m_logout->setIcon(AppIcons::icon(AppIcon::logout, AppColors::red));
    // Looks the bloc up once more, in case the show event found none; if there is still none, the
    // click does nothing.
    connect(m_logout, &QPushButton::clicked, this, [this] {
        connectBloc();
        if (m_authBloc)
            m_authBloc->add(LogoutRequested{});
    });

    // The equal stretches above and below keep the group vertically centred whatever the window
    // height.
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addWidget(m_logout, 0, Qt::AlignHCenter);
    column->addStretch(1);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
}

void DisabledAccountView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    connectBloc();
}

void DisabledAccountView::connectBloc()
{
    // showEvent runs on every show, so this guard prevents a second listener and a double page
    // change. The QPointer turns null when the bloc is destroyed, and the next show or click then
    // searches again.
    if (m_authBloc)
        return;
    m_authBloc = findBloc<AuthBloc>(this);
    if (!m_authBloc)
        return;
    // Only a sign-out finished while this screen stands counts; the current state is not replayed.
    listenTo(m_authBloc.data(), this, [this](const AuthState &state) {
        if (std::holds_alternative<AuthInitial>(state))
            LoginView::replaceAllPages(this);
    });
}

void DisabledAccountView::applyScale()
{
    // The cast relies on the constructor having installed a QVBoxLayout; another kind of layout
    // there needs a change here too.
    const ScreenScale &s = ScreenScale::instance();
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->setContentsMargins(s.wi(24), s.hi(24), s.wi(24), s.hi(24));
    column->setSpacing(s.hi(12));
    m_title->setFont(AppTheme::font(18, QFont::Bold));
    m_text->setFont(AppTheme::font(14));
    m_logout->setFont(AppTheme::font(13, QFont::Bold));
    m_logout->setIconSize(QSize(s.wi(18), s.wi(18)));
    m_logout->setFixedHeight(s.hi(45));
    // Rebuilt on each call because the radius, padding and minimum width are scaled numbers baked
    // into the text. Qt's min-width covers the content only: unscaled, the button is at least 120
    // + 2 * 28 + 2 * 1 = 178 pixels wide.
    m_logout->setStyleSheet(QStringLiteral(
        "QPushButton { color: %1; background: white; border: 1px solid %1; border-radius: %2px; padding: 0 %3px; min-width: %4px; }"
        "QPushButton:focus { border-width: 2px; }"
        "QPushButton:pressed { background: #FEF2F2; }")
        .arg(AppColors::red.name()).arg(s.ri(10)).arg(s.wi(28)).arg(s.wi(120)));
}
