#pragma once

#include "support/app_fixture.h"
#include "support/backend_fixture.h"

#include <QMainWindow>
#include <memory>

class AppRoot;
class DashboardView;
class Navigator;
class QDialog;

// The application signed in to the test back end's demo shop: a fresh environment, the back end
// in process, the demo user's token and account data stored as a sign-in leaves them, and the
// real root in a shown window. One per test function.
class ShellFixture
{
public:
    struct Options
    {
        int width = 1280;
        int height = 800;
        bool signedIn = true;
    };
    ShellFixture();
    explicit ShellFixture(Options options);
    ~ShellFixture();

    TestBackend &backend() const { return m_server->backend(); }
    AppTestEnvironment &environment() const { return *m_env; }
    QMainWindow *window() const { return m_window.get(); }
    AppRoot *root() const { return m_root; }
    Navigator *navigator() const;

    // Shows the real root in a window; set up the back end and the stores before.
    void open();
    // The shell on the first page, once it is there (nullptr after the time-out).
    DashboardView *shell(int timeoutMs = 10000) const;
    // Waits until the shell's current screen has the object name `name` (or one that starts
    // with it); returns it, nullptr after the time-out.
    QWidget *waitForScreen(const QString &name, int timeoutMs = 10000) const;
    // Waits until the page on top of the navigator has the object name.
    QWidget *waitForPage(const QString &name, int timeoutMs = 10000) const;
    // The dialog the navigator shows, once there is one.
    QDialog *waitForDialog(int timeoutMs = 10000) const;
    void resize(int width, int height);

private:
    Options m_options;
    std::unique_ptr<AppTestEnvironment> m_env;
    std::unique_ptr<BackendFixture> m_server;
    std::unique_ptr<QMainWindow> m_window;
    AppRoot *m_root = nullptr;
};
