#pragma once

#include <QPointer>
#include <QWidget>

class AppGradientBar;
class AuthBloc;
class LogoutTile;
class MenuTile;
class QVBoxLayout;

// The settings area: basic information, support and the trash bin, each opened as a page, and
// the sign-out. On a desktop window it is a rail destination; pushed as a page (from the more
// menu) its title bar offers the way back.
class SettingsView : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsView(QWidget *parent = nullptr);

    AppGradientBar *bar() const { return m_bar; }
    LogoutTile *logoutTile() const { return m_logout; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectBloc();
    void updateBackButton();
    void open(QWidget *page);
    void askToSignOut();
    void applyScale();

    QPointer<AuthBloc> m_authBloc;
    AppGradientBar *m_bar;
    QWidget *m_card;
    QList<MenuTile *> m_tiles;
    LogoutTile *m_logout;
    QVBoxLayout *m_column;
    QWidget *m_footer;
    bool m_asking = false;
};
