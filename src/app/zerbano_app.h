#pragma once

#include <QPointer>
#include <QWidget>

#include "kit/navigation/navigator.h"

// The application view around the first screen: the page stack (registered as `navigatorKey`)
// and the screen scaling that follows the window's size.
class ZerbanoApp : public QWidget
{
    Q_OBJECT
public:
    // `firstScreen` becomes the navigator's home page (owned); `restartCounter` goes into the
    // object name ("app_<counter>").
    ZerbanoApp(QWidget *firstScreen, int restartCounter, QWidget *parent = nullptr);
    ~ZerbanoApp() override;

    Navigator *navigator() const { return m_navigator; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<Navigator> m_navigator;
};
