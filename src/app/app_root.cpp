#include "app/app_root.h"

#include "app/startup_probe.h"
#include "app/zerbano_app.h"
#include "core/di/service_locator.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "core/widgets/font_warmup.h"
#include "features/auth/data/repositories/auth_repository.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/settings/data/repositories/profile_repository.h"
#include "features/settings/presentation/bloc/profile_bloc.h"
#include "kit/ui/after_paint.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/progress_spinner.h"

#include <QDebug>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

AppRoot::AppRoot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("app_root"));
    setLayoutDirection(Qt::RightToLeft);
    // holds the focus while nothing else does (the keys still reach it), but is no stop of Tab
    setFocusPolicy(Qt::ClickFocus);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    // The bare view of the first reading: a centred spinner and nothing else.
    m_spinnerView = new QWidget(this);
    m_spinnerView->setObjectName(QStringLiteral("startup_spinner"));
    auto *spinnerLayout = new QVBoxLayout(m_spinnerView);
    auto *spinner = new ProgressSpinner(QColor(0xF5, 0x9E, 0x0B), 4, m_spinnerView);
    spinner->setFixedSize(40, 40);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_spinnerView);

    provideBloc<AuthBloc>(this, std::function<AuthBloc *()>([this]() { return &authBloc(); }));
    provideBloc<ProfileBloc>(this, std::function<ProfileBloc *()>([this]() { return &profileBloc(); }));

    // Ctrl+R anywhere in the application, key repeats included; Shift, Alt or Meta make it
    // another sequence. Not while the first reading's spinner stands: that view has no shortcuts.
    m_restartShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    m_restartShortcut->setContext(Qt::ApplicationShortcut);
    m_restartShortcut->setAutoRepeat(true);
    m_restartShortcut->setEnabled(false);
    connect(m_restartShortcut, &QShortcut::activated, this, &AppRoot::restart);

    QTimer::singleShot(0, this, [this] { setFocus(); });
    startReading();
    // once the spinner stands, and only if the keyring has not answered by then
    runAfterPaint(this, [this] { prepareFirstScreen(); });
}

AppRoot::~AppRoot()
{
    // Screens go first: they may still talk to the state holders while closing.
    delete m_app.data();
    if (m_authBloc)
        m_authBloc->close();
    if (m_profileBloc)
        m_profileBloc->close();
}

AuthBloc &AppRoot::authBloc()
{
    if (!m_authBloc)
        m_authBloc = std::make_unique<AuthBloc>(sl.get<AuthRepository>());
    return *m_authBloc;
}

ProfileBloc &AppRoot::profileBloc()
{
    if (!m_profileBloc)
        m_profileBloc = std::make_unique<ProfileBloc>(sl.get<ProfileRepository>());
    return *m_profileBloc;
}

bool AppRoot::isSignedIn(const InitialState &state)
{
    return state.token.has_value() && state.isActive;
}

namespace {

// The token read started by prefetchStoredToken, until the first reading takes it over.
std::optional<QCoro::Task<std::optional<QString>>> &prefetchedToken()
{
    static std::optional<QCoro::Task<std::optional<QString>>> task;
    return task;
}

} // namespace

void AppRoot::prefetchStoredToken()
{
    if (!prefetchedToken())
        prefetchedToken().emplace(SecureStorageHelper::getToken());
}

QCoro::Task<AppRoot::InitialState> AppRoot::_loadInitialState()
{
    InitialState state;
    if (prefetchedToken()) {
        QCoro::Task<std::optional<QString>> prefetched = std::move(*prefetchedToken());
        prefetchedToken().reset();
        state.token = co_await std::move(prefetched);
    } else {
        state.token = co_await SecureStorageHelper::getToken();
    }
    state.isActive = CacheHelper::isActive();
    co_return state;
}

void AppRoot::restart()
{
    ++m_restartCounter;
    // The keyring may have been unlocked since a failed read: this reading asks it again.
    SecureStorageHelper::retryFailedRead();
    // Rebuild at once with the last known choice, then again when the new reading differs.
    if (m_reading)
        showFirstScreen(isSignedIn(*m_reading));
    startReading();
}

void AppRoot::startReading()
{
    readAndShow(++m_generation);
}

QCoro::Task<> AppRoot::readAndShow(int generation)
{
    QPointer<AppRoot> self(this);
    InitialState state;
    try {
        state = co_await _loadInitialState();
    } catch (const std::exception &e) {
        // Both reads are lenient; should anything else fail, the login screen is the safe choice.
        qDebug("start-up: reading the sign-in state failed: %s", e.what());
        state = InitialState{};
    }
    if (!self || generation != m_generation)
        co_return;
    StartupProbe::mark("reading");
    m_reading = state;
    const bool signedIn = isSignedIn(state);
    if (!m_app || m_shownSignedIn != signedIn)
        showFirstScreen(signedIn);
}

void AppRoot::prepareFirstScreen()
{
    if (m_app || m_preparedApp)
        return;
    // A user's name is kept from the sign-in to the sign-out: without one (or with the account
    // switched off) the keyring will most likely find no token. The shell is never made ahead:
    // it starts fetching at once, and only a token read from the keyring may do that.
    if (CacheHelper::isActive() && CacheHelper::getString(QStringLiteral("user_name")))
        return;
    auto *screen = new LoginView;
    screen->setObjectName(QStringLiteral("login_%1").arg(m_restartCounter));
    m_preparedScreen = screen;
    m_preparedApp = new ZerbanoApp(screen, m_restartCounter, this);
    m_stack->addWidget(m_preparedApp);  // not the current page: hidden until the reading
    StartupProbe::mark("login-made");
    // the fonts' warm-up fills the rest of the wait, one size a turn
    startFontWarmup();
}

void AppRoot::showFirstScreen(bool signedIn)
{
    if (m_preparedApp && !m_app) {
        if (!signedIn && m_preparedScreen) {
            m_app = m_preparedApp;
            m_preparedApp = nullptr;
            m_stack->setCurrentWidget(m_app);
            showScreen(m_preparedScreen, signedIn);
            return;
        }
        // the reading found a token: the prepared login screen goes unseen
        m_stack->removeWidget(m_preparedApp);
        m_preparedApp->deleteLater();
    }
    QWidget *screen = nullptr;
    if (signedIn) {
        screen = new DashboardView;
        screen->setObjectName(QStringLiteral("dash_%1").arg(m_restartCounter));
    } else {
        screen = new LoginView;
        screen->setObjectName(QStringLiteral("login_%1").arg(m_restartCounter));
    }
    auto *old = m_app.data();
    m_app = new ZerbanoApp(screen, m_restartCounter, this);
    m_stack->addWidget(m_app);
    m_stack->setCurrentWidget(m_app);
    if (old) {
        m_stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    showScreen(screen, signedIn);
}

void AppRoot::showScreen(QWidget *screen, bool signedIn)
{
    m_firstScreen = screen;
    m_shownSignedIn = signedIn;
    m_restartShortcut->setEnabled(true);
    setFocus();
    // while the user reads the first screen, the fonts of the next ones are readied
    startFontWarmup();
    Q_EMIT firstScreenReady(screen);
}

void AppRoot::startFontWarmup()
{
    if (m_warmedUp)
        return;
    m_warmedUp = true;
    FontWarmup::start(this);
}
