#pragma once

#include <QWidget>

class MenuTile;
class ProgressSpinner;

// The red sign-out entry of the settings. While a sign-out runs it shows only a small spinner and
// takes no presses.
class LogoutTile : public QWidget
{
    Q_OBJECT
public:
    explicit LogoutTile(QWidget *parent = nullptr);

    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    MenuTile *tile() const { return m_tile; }

Q_SIGNALS:
    void pressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MenuTile *m_tile;
    ProgressSpinner *m_spinner;
    bool m_loading = false;
};
