/*
 * Builds the sign-in screen and ties it to the AuthBloc found above it in the widget tree. The
 * constructor makes the widgets once; applySizes() gives them fonts, margins and styles for the
 * current scale, and placeCard() fits the scrolling column to the window. connectBloc() is tried
 * at several moments until a bloc is found. From then on submit() adds an event, and each state
 * change comes back through render() for the button and react() for messages and navigation.
 */
#include "features/auth/presentation/views/login_view.h"

#include "core/utils/support_contact.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/asset_image_loader.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/design_fonts.h"
#include "core/widgets/responsive_layout.h"
#include "core/widgets/ui_helpers.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/widgets/auth_input_field.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"
#include "kit/ui/progress_spinner.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

LoginView::LoginView(QWidget *parent) : QWidget(parent)
{
    // Child widgets inherit this direction, and AuthInputField relies on it when it puts its eye
    // button on the left.
    setLayoutDirection(Qt::RightToLeft);
    setAttribute(Qt::WA_StyledBackground, false);
    // The gradient covers every pixel: the window below is not filled first at every repaint.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // No style sheet above the fields: one on the scroll area or the form's box put every widget
    // of the screen under a style sheet's style, polished one by one before the first frame. The
    // texts take their colours from the palette and the form's box is painted.
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);

    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("login_card"));
    m_scroll->setWidget(m_card);
    // The gradient of the page shows through the scrolling column (setWidget turns filling on).
    m_card->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *column = new QVBoxLayout(m_card);
    // This stretch and the one after the version line share the spare height, so the content stays
    // centred vertically in a tall window.
    column->addStretch(1);

    m_logo = new AssetImageLoader(QStringLiteral("assets/images/photo_2026-06-17_14-55-21.jpg"),
                                  96.0, 96.0, BoxFit::cover, m_card);
    m_logo->setObjectName(QStringLiteral("login_logo"));
    column->addWidget(m_logo, 0, Qt::AlignHCenter);

    m_title = new QLabel(QStringLiteral("VORTELAN"), m_card);
    m_title->setAlignment(Qt::AlignCenter);
    setTextColor(m_title, Qt::white);
    column->addWidget(m_title);

    m_subtitle = new QLabel(QStringLiteral("نظام إدارة المحل التجاري"), m_card);
    m_subtitle->setAlignment(Qt::AlignCenter);
    setTextColor(m_subtitle, AppColors::withAlpha(Qt::white, 0.6));
    column->addWidget(m_subtitle);

    m_formBox = new CardBox(m_card, 20, AppColors::withAlpha(Qt::white, 0.05), AppColors::withAlpha(Qt::white, 0.1));
    m_formBox->setObjectName(QStringLiteral("login_form_box"));
    auto *form = new QVBoxLayout(m_formBox);

    // No submit action is given, so Enter in this field moves the focus on instead of signing in.
    m_email = new AuthInputField(QStringLiteral("البريد الإلكتروني"), QStringLiteral("owner@example.com"),
                                 AppIcon::email, false, {}, m_formBox);
    m_email->setObjectName(QStringLiteral("login_email"));
    form->addWidget(m_email);

    m_password = new AuthInputField(QStringLiteral("كلمة المرور"), QStringLiteral("••••••••"),
                                    AppIcon::lock, true, {}, m_formBox);
    m_password->setObjectName(QStringLiteral("login_password"));
    // Enter signs in at every width (a keyboard is a keyboard), never while a sign-in runs.
    m_password->setSubmitAction([this] {
        if (!isLoading())
            submit();
    });
    form->addWidget(m_password);

    m_button = new QPushButton(m_formBox);
    m_button->setObjectName(QStringLiteral("login_button"));
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setText(QStringLiteral("تسجيل الدخول"));
    // The layout sits on the button itself, which centres the spinner over it; render() blanks the
    // button's text while the spinner shows.
    auto *buttonLayout = new QHBoxLayout(m_button);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonSpinner = new ProgressSpinner(AppColors::ink, 2, m_button);
    m_buttonSpinner->setFixedSize(20, 20);
    m_buttonSpinner->hide();
    buttonLayout->addWidget(m_buttonSpinner, 0, Qt::AlignCenter);
    connect(m_button, &QPushButton::clicked, this, &LoginView::submit);
    form->addWidget(m_button);
    column->addWidget(m_formBox);

    m_support = new QPushButton(QStringLiteral("التواصل مع الدعم الفني"), m_card);
    m_support->setObjectName(QStringLiteral("support_link"));
    m_support->setCursor(Qt::PointingHandCursor);
    m_support->setIcon(AppIcons::icon(AppIcon::support, QColor(255, 255, 255, 200)));
    connect(m_support, &QPushButton::clicked, this, [] {
        QDesktopServices::openUrl(QUrl(supportChatUrl()));  // false: nothing can open it
    });
    column->addWidget(m_support, 0, Qt::AlignHCenter);

    // A right-to-left mark first: the line begins with Latin letters but reads right to left.
    m_version = new QLabel(QStringLiteral("\u200Fv1.0.0 — دمشق، سوريا"), m_card);
    m_version->setAlignment(Qt::AlignCenter);
    setTextColor(m_version, AppColors::withAlpha(Qt::white, 0.3));
    column->addWidget(m_version);
    column->addStretch(1);

    // Bound after everything is built, because applySizes() reaches into the widgets and layouts
    // made above.
    ScreenScale::instance().bind(this, [this] { applySizes(); });
    // Connected once the screen is in the tree: the bloc is provided by the root above it.
    QTimer::singleShot(0, this, [this] { connectBloc(); });
}

QString LoginView::supportChatUrl()
{
    return SupportContact::chatLink();
}

void LoginView::replaceAllPages(QWidget *context)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator)
        return;
    // Keeping the present login page also keeps whatever has been typed into it.
    if (navigator->depth() == 1 && qobject_cast<LoginView *>(navigator->top()))
        return;
    navigator->pushAndRemoveAll(new LoginView);
}

void LoginView::connectBloc()
{
    // The timer, showEvent() and submit() all call this. Without the guard stateChanged would be
    // connected more than once, and one failure would show several messages.
    if (m_bloc)
        return;
    m_bloc = findBloc<AuthBloc>(this);
    // Leaving m_bloc null lets the next caller search again, for example when the view was not yet
    // in the tree.
    if (!m_bloc)
        return;
    // Brings the button in line with the state found now: a bloc that is already loading gives a
    // disabled button with a spinner.
    render();
    // Only changes after the screen was built count; the state found now is not replayed.
    connect(m_bloc, &BlocBase::stateChanged, this, [this] {
        render();
        react();
    });
}

void LoginView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    connectBloc();
    // The card's width may depend on the window, which can differ from the one known when the view
    // was built.
    placeCard();
}

bool LoginView::isLoading() const
{
    // False while no bloc is known, so Enter still reaches submit(), which then tries to connect.
    return m_bloc && std::holds_alternative<AuthLoading>(m_bloc->state());
}

bool LoginView::isDesktop() const
{
    return ResponsiveLayout::isDesktop(this);
}

void LoginView::submit()
{
    connectBloc();
    // Clicks and Enter both end here, so a second request during a running one is dropped. The
    // bloc is shared, so a running sign-out blocks it too.
    if (!m_bloc || isLoading())
        return;
    // Both texts go out exactly as typed, neither trimmed nor checked for being empty.
    m_bloc->add(LoginSubmitted{m_email->text(), m_password->text()});
}

void LoginView::render()
{
    const bool loading = isLoading();
    m_button->setEnabled(!loading);
    m_button->setText(loading ? QString() : QStringLiteral("تسجيل الدخول"));
    m_buttonSpinner->setVisible(loading);
}

void LoginView::react()
{
    // Runs only from the bloc's own signal, so m_bloc is set here. The initial and loading states
    // need nothing beyond render().
    const AuthState &state = m_bloc->state();
    if (const auto *failure = std::get_if<AuthFailure>(&state)) {
        showAppSnackBar(this, failure->message, true);
    } else if (std::holds_alternative<AuthSuccess>(state)) {
        Navigator *navigator = Navigator::of(this);
        if (!navigator)
            return;
        // Another page may cover this one when the reply arrives. Replacing the top would then
        // remove the wrong page, so the dashboard goes on top and this view is taken out from
        // beneath. Either way no login page is left to go back to.
        if (navigator->top() == this)
            navigator->pushReplacement(new DashboardView);
        else {
            navigator->push(new DashboardView);
            navigator->removePage(this);
        }
    }
}

void LoginView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // the fonts and styles follow the scale (bound above); a resize moves the card only
    placeCard();
}

void LoginView::mousePressEvent(QMouseEvent *event)
{
    // A tap that no control takes removes the keyboard focus.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    QWidget::mousePressEvent(event);
}

void LoginView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppColors::ink);
    gradient.setColorAt(1, AppColors::inkDeep);
    // WA_OpaquePaintEvent promises that the whole area is painted here; a part left out would show
    // stale pixels.
    p.fillRect(rect(), gradient);
}

void LoginView::placeCard()
{
    // The desktop share is measured against the window and not this view; the view's own width
    // serves when there is no window.
    QWidget *win = ResponsiveLayout::rootWindow(this);
    const int windowWidth = win ? win->width() : width();
    // On a desktop, a window and view 1600 wide give a card of 560 starting at x = 520; elsewhere
    // the card takes the full width.
    const int cardWidth = isDesktop() ? int(windowWidth * 0.35) : width();
    const int x = (width() - cardWidth) / 2;
    // A view narrower than the card would give a negative x: 500 wide in a 1600 window gives -30,
    // so x becomes 0 and the width 500.
    m_scroll->setGeometry(qMax(0, x), 0, qMin(cardWidth, width()), height());
}

void LoginView::applySizes()
{
    auto &s = ScreenScale::instance();
    placeCard();

    // The unchecked casts here and below rely on the types the constructor created; change a
    // layout or the logo's class there and these must follow.
    auto *column = static_cast<QVBoxLayout *>(m_card->layout());
    const int pad = s.wi(24);
    column->setContentsMargins(pad, s.hi(24), pad, s.hi(24));
    column->setSpacing(s.hi(10));

    // One width-scaled value serves both sides, so the logo stays square even where width and
    // height scale differently.
    const int logo = s.wi(96);
    auto *logoImage = static_cast<AssetImageLoader *>(m_logo);
    logoImage->setBoxSize(logo, logo);
    logoImage->setCornerRadius(s.r(22));
    m_logo->setFixedSize(logo, logo);
    QFont title = AppTheme::font(28, QFont::Black);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    m_title->setFont(title);
    m_subtitle->setFont(AppTheme::font(13));

    auto *form = static_cast<QVBoxLayout *>(m_formBox->layout());
    form->setContentsMargins(s.wi(20), s.hi(22), s.wi(20), s.hi(22));
    form->setSpacing(s.hi(16));

    // The floor of 40 keeps the button tall enough to press at small scales: a scaled height of 33
    // becomes 40.
    m_button->setFixedHeight(qMax(40, s.hi(52)));
    m_button->setFont(AppTheme::font(15, QFont::Bold));
    // The radius is part of the text, so the sheet is rebuilt with the sizes. The two-string arg()
    // fills %1 and %2 in one pass, leaving %3 for the radius. The disabled rule is what shows
    // during loading.
    m_button->setStyleSheet(QStringLiteral(
        "QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }"
        "QPushButton:disabled { background: rgba(245, 158, 11, 0.7); }")
        .arg(AppColors::amber.name(), AppColors::ink.name()).arg(s.ri(12)));

    m_support->setFont(AppTheme::font(11));
    // The values fill the markers in order: corner radius, vertical padding, then horizontal
    // padding.
    m_support->setStyleSheet(QStringLiteral(
        "QPushButton { color: rgba(255, 255, 255, 0.8); background: transparent;"
        " border: 1px solid rgba(255, 255, 255, 0.25); border-radius: %1px; padding: %2px %3px; }")
        .arg(s.ri(16)).arg(s.hi(6)).arg(s.wi(14)));
    m_version->setFont(AppTheme::font(10));
}
