#pragma once

#include <QWidget>

struct DestinationEntry;
class AppGradientBar;

// Stands for a destination whose screen is not part of the application yet: its title bar and a
// short notice. Pushed as a page (from the more menu) its bar offers the way back.
class PlaceholderPage : public QWidget
{
    Q_OBJECT
public:
    explicit PlaceholderPage(const DestinationEntry &entry, QWidget *parent = nullptr);

    QString title() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    AppGradientBar *m_bar;
};
