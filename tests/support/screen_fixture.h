#pragma once

#include <QDialog>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

class Navigator;

// Types `text` into the widget with the keyboard focus's events, one key press per character, any
// script (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *widget, const QString &text);

// A shown, active application-like window of a given size holding a page stack whose first page
// is the screen under test, with the screen scaling following the window as in the application.
// It reads back the notices shown and can save a picture of the window.
class ScreenFixture
{
public:
    ScreenFixture(QWidget *screen, QSize size);
    ~ScreenFixture();

    QMainWindow *window() const { return m_window.get(); }
    Navigator *navigator() const { return m_navigator; }
    void resize(QSize size);

    // The messages of the notices (desktop notifications and snack bars) shown now.
    QStringList notices() const;
    // The visible dialogs, each after the dialog it was opened over.
    QList<QDialog *> dialogs() const;
    QDialog *topDialog() const;

    // With VORTELAN_SCREENS_DIR set, saves the window (and the dialog on top of it, drawn in
    // its place) as <dir>/<name>.png. Does nothing otherwise.
    void screenshot(const QString &name) const;

private:
    std::unique_ptr<QMainWindow> m_window;
    QPointer<Navigator> m_navigator;
};
