#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AuthBloc;
class ProfileBloc;
class QShortcut;
class QStackedLayout;
#include "app/zerbano_app.h"

// The top of the view tree. Reads the stored token and account flag, shows a spinner until the
// first reading, then the first screen (login or dashboard) inside a new ZerbanoApp. A login
// screen likely to be needed is made behind the spinner while the keyring answers. Ctrl+R
// restarts everything below the application-wide state holders, which it provides to every screen.
class AppRoot : public QWidget
{
    Q_OBJECT
public:
    struct InitialState
    {
        std::optional<QString> token;
        bool isActive = true;
    };

    explicit AppRoot(QWidget *parent = nullptr);
    ~AppRoot() override;

    int restartCounter() const { return m_restartCounter; }
    // Increments the counter and rebuilds the view tree below the root state holders.
    void restart();

    // The application-wide state holders of the sign-in and of the user's profile, each created
    // on first use; both outlive a restart.
    AuthBloc &authBloc();
    ProfileBloc &profileBloc();

    ZerbanoApp *app() const { return m_app; }
    // The first screen currently shown, or nullptr while the spinner stands.
    QWidget *firstScreen() const { return m_firstScreen; }

    // Signed out: no token, or the flag is false. An empty token still counts as a token.
    static bool isSignedIn(const InitialState &state);

    QCoro::Task<InitialState> _loadInitialState();

    // Starts reading the stored token now (start-up calls it right after creating the
    // application): the keyring's round trips run while the start-up steps prepare the fonts and
    // the window. The first reading of the root awaits that read instead of starting its own.
    // Like every keyring job, it runs on the keyring thread of the secure store.
    static void prefetchStoredToken();

Q_SIGNALS:
    // A reading completed and the first screen for it is shown.
    void firstScreenReady(QWidget *screen);

private:
    void startReading();
    QCoro::Task<> readAndShow(int generation);
    void showFirstScreen(bool signedIn);
    void prepareFirstScreen();
    // The first screen stands: the rest of what showFirstScreen does.
    void showScreen(QWidget *screen, bool signedIn);
    void startFontWarmup();

    int m_restartCounter = 0;
    int m_generation = 0;
    std::optional<InitialState> m_reading;
    std::optional<bool> m_shownSignedIn;
    bool m_warmedUp = false;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinnerView = nullptr;
    QShortcut *m_restartShortcut = nullptr;
    QPointer<ZerbanoApp> m_app;
    QPointer<QWidget> m_firstScreen;
    // The login screen, made hidden while the first reading is awaited (when the preferences
    // name no signed-in user); shown when the reading finds the user signed out, else deleted.
    QPointer<ZerbanoApp> m_preparedApp;
    QPointer<QWidget> m_preparedScreen;
    std::unique_ptr<AuthBloc> m_authBloc;
    std::unique_ptr<ProfileBloc> m_profileBloc;
};
