#pragma once

#include <QPointer>
#include <QWidget>

class BottomNavigationBar;
class DashboardBloc;
class DesktopNavigationRail;
class DisabledAccountView;
class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

// The navigation shell shown to a signed-in user: on a desktop-wide window the rail beside the
// selected destination's screen, on narrower ones the screen above a bottom bar whose last entry
// opens the more menu; a suspended account sees the disabled-account screen instead. Owns the
// dashboard's state holder (provided to the screens below it) and refetches the dashboard when
// the application comes back to the foreground.
class DashboardView : public QWidget
{
    Q_OBJECT
public:
    explicit DashboardView(QWidget *parent = nullptr);
    ~DashboardView() override;

    DashboardBloc *bloc() const { return m_bloc; }
    // The screen of the selected destination (or the more menu); nullptr while disabled.
    QWidget *currentScreen() const { return m_screen; }
    DesktopNavigationRail *rail() const { return m_rail; }
    BottomNavigationBar *bottomBar() const { return m_bar; }
    DisabledAccountView *disabledScreen() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void showDestination(bool desktop, int tabIndex);
    void setScreen(QWidget *screen, int key);
    void onApplicationStateChanged(Qt::ApplicationState state);
    void watchWindowClass();
    void onWindowClassChanged();

    DashboardBloc *m_bloc = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_shell = nullptr;
    QVBoxLayout *m_screenColumn = nullptr;
    DesktopNavigationRail *m_rail = nullptr;
    BottomNavigationBar *m_bar = nullptr;
    QPointer<QWidget> m_screen;
    QPointer<DisabledAccountView> m_disabled;
    QPointer<QWidget> m_responsive;  // tells the window's class changes first
    bool m_creationPending = false;
    int m_screenKey = -1;
    bool m_hasBeenActive = false;
};
