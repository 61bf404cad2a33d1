#pragma once

#include <QPointer>
#include <QWidget>

// The window's class by its width in logical pixels. Layouts only tell `desktop` from the rest.
enum class ScreenType { mobile, tablet, desktop };

// Wraps the page stack once, showing it unchanged; tells the window's class to everyone below.
class ResponsiveLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int tabletMinWidth = 600;
    static constexpr int desktopMinWidth = 1100;

    // `child` is reparented into this widget and fills it.
    explicit ResponsiveLayout(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    ScreenType screenType() const { return of(this); }

    // The class of the window that shows `context` (mobile for none).
    static ScreenType of(const QWidget *context);
    static ScreenType typeForWidth(double width);
    static bool isDesktop(const QWidget *context) { return of(context) == ScreenType::desktop; }
    // The columns of a desktop grid of cards for the width the grid itself has: 4 above 1200
    // logical pixels, 3 above 800, otherwise 2.
    static int gridColumnsForWidth(double width) { return width > 1200 ? 4 : width > 800 ? 3 : 2; }
    // The application window that shows `context`: its own window, or for a dialog the window
    // the dialog belongs to, so that forms in dialogs are measured like the page under them.
    static QWidget *rootWindow(const QWidget *context);

    // Tells a class change now, if there is one. The window lays out everything below it before
    // its event filters hear of a resize; whoever lays this widget out calls it first, so the
    // screens below hear of the new class before they are laid out for it.
    void updateType();

Q_SIGNALS:
    // The window crossed a class boundary.
    void screenTypeChanged(ScreenType type);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void watchWindow();

    QWidget *m_child = nullptr;
    QPointer<QWidget> m_window;
    ScreenType m_type = ScreenType::mobile;
};
