#pragma once

#include "support/shell_fixture.h"

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class DashboardView;
class QWidget;

// The signed-in shell at one window size, opened to look at its screens as assistive technology
// does (see accessibility_probe.h): a screen is opened as a user opens it, then everything shown is
// checked at once.
class AccessibilityWalk
{
public:
    explicit AccessibilityWalk(QSize size);

    // The rows of a data-driven walk: the columns "size" and "screen", each screen at 1280×800
    // and at 960×700.
    static void addScreenRows(std::initializer_list<const char *> screens);
    ~AccessibilityWalk();

    ShellFixture &app() const { return *m_app; }
    DashboardView *dash() const { return m_dash; }
    bool desktop() const;

    // Opens the destination with the rail key `key` ("home", "products", ...) as a user does: the
    // rail on a desktop window, the bottom bar or its more menu otherwise. The screen, or nullptr.
    QWidget *go(const QString &key);

    // What is open over the screens now: the pages, the dialogs and the open side panels.
    QString opened() const;

    // Presses `widget` through its accessibility interface, checks that something opened, closes
    // it again, clicks `widget` and checks that the click opens the same. A row that toggles (its
    // accessible name changes) must toggle back on a click; a choice that closes its picker closes
    // it. Returns what went wrong (empty when nothing did). Leaves what the click opened open.
    QString pressOpensWhatAClickOpens(QWidget *widget);

    // Closes what opened since `before` (pages popped, dialogs rejected, side panels closed by their
    // close button) and waits until `opened()` is `before` again.
    bool closeBackTo(const QString &before);

    // Clicks the first shown, enabled button whose accessible name starts with `name`.
    bool clickButtonNamed(const QString &name) const;

    // The shown widgets with a press action of their own (cards, rows), first of each class.
    QList<QWidget *> pressableCards() const;

    // Presses the first shown card of each kind (with a side panel open, of each kind in the panel:
    // the list's card opened it) with pressOpensWhatAClickOpens, closing what each opened. The first
    // thing that went wrong, or nothing.
    QString pressEveryCard();

    // Waits for the shell's first figures, opens a screen with `open` (false: it did not come),
    // lets it settle and runs every check: problems(), then pressEveryCard(). What went wrong, or
    // nothing.
    QString openAndCheck(const std::function<bool()> &open);

    // Waits until no spinner turns and the pictures have come (or the time is up).
    void settle() const;

    // Every check on what is shown now: painted texts read, controls with an action, the keyboard
    // walk of the active window. One line per problem.
    QStringList problems() const;

private:
    std::unique_ptr<ShellFixture> m_app;
    DashboardView *m_dash = nullptr;
};
