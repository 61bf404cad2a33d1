/*
 * Drives the application shell with mouse clicks and accessibility presses and checks each screen
 * it reaches. A check waits for the shell and its data, opens a screen, lets it settle, collects
 * the probe's findings and only then presses the cards. The pressing rests on opened(), which
 * writes the open pages, dialogs and panels as one string: it is taken before and after an action,
 * compared, and used to close whatever was added. Most steps run the event loop, so widgets may
 * disappear between them and are held through guarded pointers.
 */
#include "support/accessibility_walk.h"

#include "core/widgets/asset_image_loader.h"
#include "core/widgets/network_image_view.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/accessible_press.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/side_panel.h"
#include "support/accessibility_probe.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QSet>
#include <QTest>

#include <algorithm>

namespace {

// Whether `now` is `before` with something closed and nothing opened.
bool closedOnly(const QString &before, const QString &now)
{
    // From "page a/A; panel p" to "page a/A" is true. To "page b/B" is false, since that part is
    // new, and an unchanged list is false because nothing closed. An empty list after a filled one
    // is true.
    const QStringList was = before.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    const QStringList is = now.split(QStringLiteral("; "), Qt::SkipEmptyParts);
    return is.size() < was.size() && std::all_of(is.begin(), is.end(), [&](const QString &part) { return was.contains(part); });
}

} // namespace

AccessibilityWalk::AccessibilityWalk(QSize size)
{
    ShellFixture::Options options;
    options.width = size.width();
    options.height = size.height();
    m_app = std::make_unique<ShellFixture>(options);
    m_app->open();
    // go() and openAndCheck() test this pointer for null before they use it, so a shell that did
    // not come shows up as a failed check.
    m_dash = m_app->shell(15000);
}

AccessibilityWalk::~AccessibilityWalk() = default;

void AccessibilityWalk::addScreenRows(std::initializer_list<const char *> screens)
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("screen");
    // One size on each side of the limit in desktop(): 1280 goes through the navigation rail, 960
    // through the bottom bar. Each screen gets a row for both, named like "orders 960x700".
    for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
        for (const char *screen : screens)
            QTest::addRow("%s %dx%d", screen, size.width(), size.height()) << size << QString::fromLatin1(screen);
    }
}

bool AccessibilityWalk::desktop() const
{
    // go() picks its way of navigating by this, so the limit has to agree with the width at which
    // the shell shows its rail.
    return m_app->window()->width() >= 1100;
}

QWidget *AccessibilityWalk::go(const QString &key)
{
    if (!m_dash)
        return nullptr;
    // The position in railDestinations() serves both layouts: it is the item's index in the rail
    // and, below bottomBarMoreIndex, in the bottom bar. Destinations from that index on are
    // reached through the menu.
    int index = -1;
    for (int i = 0; i < railDestinations().size(); ++i) {
        if (railDestinations().at(i).key == key)
            index = i;
    }
    if (index < 0)
        return nullptr;
    QString screen;
    if (desktop()) {
        QTest::mouseClick(m_dash->rail()->item(index), Qt::LeftButton);
    } else if (index < bottomBarMoreIndex) {
        QTest::mouseClick(m_dash->bottomBar()->item(index), Qt::LeftButton);
    } else {
        QTest::mouseClick(m_dash->bottomBar()->item(bottomBarMoreIndex), Qt::LeftButton);
        QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
        auto *tile = menu ? menu->findChild<QAbstractButton *>(QStringLiteral("more_tile_") + key) : nullptr;
        if (!tile)
            return nullptr;
        // Read while the menu is already open, so the menu cannot be mistaken for the page its
        // tile opens.
        const int depth = m_app->navigator()->depth();
        QTest::mouseClick(tile, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return m_app->navigator()->depth() > depth; }, 15000);
        return m_app->navigator()->depth() > depth ? m_app->navigator()->top() : nullptr;
    }
    QWidget *shown = nullptr;
    (void)QTest::qWaitFor([&] {
        // Asked anew on each turn, because the current screen may be replaced while it loads; a
        // placeholder does not count as arrived.
        shown = m_dash->currentScreen();
        return shown && shown->isVisible() && !shown->objectName().startsWith(QLatin1String("placeholder"));
    }, 15000);
    return shown;
}

// The format is relied on elsewhere: closedOnly() splits at "; ", closeBackTo() looks for "page "
// and "panel " with a name, and pressEveryCard() looks for "panel ".
QString AccessibilityWalk::opened() const
{
    QStringList parts;
    Navigator *nav = m_app->navigator();
    // The first page is the root and is always there, so it is left out and a shell with nothing
    // opened gives an empty string.
    for (QWidget *page : nav->pages().mid(1))
        parts << QStringLiteral("page ") + page->objectName() + QLatin1Char('/') + QString::fromLatin1(page->metaObject()->className());
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible())
            parts << QStringLiteral("dialog ") + dialog->objectName() + QLatin1Char('/') + QString::fromLatin1(dialog->metaObject()->className());
    }
    for (SidePanel *panel : m_app->window()->findChildren<SidePanel *>()) {
        if (panel->isVisible() && panel->isOpen())
            parts << QStringLiteral("panel ") + panel->objectName();
    }
    return parts.join(QStringLiteral("; "));
}

bool AccessibilityWalk::closeBackTo(const QString &before)
{
    // Dialogs go first, then pages, then panels. Several rounds are allowed because closing one
    // thing may uncover or bring up another.
    for (int round = 0; round < 4 && opened() != before; ++round) {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(top); dialog && dialog->isVisible() && !before.contains(dialog->objectName()))
                dialog->reject();
        }
        Navigator *nav = m_app->navigator();
        // Stops at a page that was open before, and never pops the root.
        while (nav->depth() > 1 && opened() != before && !before.contains(QStringLiteral("page ") + nav->top()->objectName()))
            nav->pop();
        for (SidePanel *panel : m_app->window()->findChildren<SidePanel *>()) {
            if (!panel->isVisible() || !panel->isOpen() || before.contains(QStringLiteral("panel ") + panel->objectName()))
                continue;
            // closed as a user closes it, so the screen forgets its selection
            for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
                QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
                // The button is found by its accessible name alone, so a panel whose close button
                // reads differently stays open and the function returns false.
                if (button->isVisible() && node && node->text(QAccessible::Name) == QStringLiteral("إغلاق")) {
                    button->click();
                    break;
                }
            }
        }
        (void)QTest::qWaitFor([&] { return opened() == before; }, 5000);
    }
    // let a closing panel finish its animation
    (void)QTest::qWaitFor([&] {
        // Needed even when the strings already match: a panel may no longer count as open while it
        // is still sliding, and a click meant for a card could then miss it.
        for (SidePanel *panel : m_app->window()->findChildren<SidePanel *>()) {
            if (panel->isAnimating())
                return false;
        }
        return true;
    }, 5000);
    return opened() == before;
}

// Presses first, undoes the effect, then clicks and compares. If the press gives "page
// order/OrderPage", the click has to give the same string; "panel order" would be reported. An
// empty result means they agree.
QString AccessibilityWalk::pressOpensWhatAClickOpens(QWidget *widget)
{
    QPointer<QWidget> card = widget;
    // Taken now, since the card may be gone by the time a message needs it.
    const QString name = a11y::describe(widget);
    const QString before = opened();
    // The accessible name stands for the card's state, so a row that toggles is expected to say so
    // in its name. A deleted card reads as empty.
    const auto spoken = [&] {
        QAccessibleInterface *node = card ? QAccessible::queryAccessibleInterface(card.data()) : nullptr;
        return node ? node->text(QAccessible::Name) : QString();
    };
    const QString said = spoken();
    if (!a11y::press(card))
        return name + QStringLiteral(": no press action");
    (void)QTest::qWaitFor([&] { return opened() != before || (card && spoken() != said); }, 15000);
    const QString pressed = opened();
    // Nothing opened, so the press either changed what the card says or had no effect.
    if (pressed == before) {
        if (!card || spoken() == said)
            return name + QStringLiteral(": pressing it opened nothing");
        // a row that toggles (a product ticked in a picker): a click toggles it back
        QTest::mouseClick(card, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return card && spoken() == said; }, 15000))
            return name + QStringLiteral(": pressed it reads \"") + spoken() + QStringLiteral("\", a click did not toggle it back");
        return {};
    }
    // a choice that closes the picker it was made in
    if (closedOnly(before, pressed))
        return {};
    // The click has to start from the same state as the press, or the two results could not be
    // compared.
    if (!closeBackTo(before))
        return name + QStringLiteral(": what the press opened (") + pressed + QStringLiteral(") did not close: \"") + opened()
               + QStringLiteral("\", not \"") + before + QLatin1Char('"');
    if (!card)
        return {};  // the list made its rows anew; the press was checked
    QTest::mouseClick(card, Qt::LeftButton);
    (void)QTest::qWaitFor([&] { return opened() != before; }, 15000);
    // What the click opened is left open here; pressEveryCard() closes it.
    const QString clicked = opened();
    if (clicked != pressed)
        return name + QStringLiteral(": pressed it opens \"") + pressed + QStringLiteral("\", clicked \"") + clicked + QLatin1Char('"');
    return {};
}

bool AccessibilityWalk::clickButtonNamed(const QString &name) const
{
    for (QWidget *window : a11y::shownWindows()) {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            QAccessibleInterface *node = QAccessible::queryAccessibleInterface(button);
            // The name only has to begin with the given text, so "Save" also finds "Save draft".
            // The first match in window and child order is clicked.
            if (button->isVisible() && a11y::onScreen(button) && button->isEnabled() && node
                && node->text(QAccessible::Name).startsWith(name)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
        }
    }
    return false;
}

QList<QWidget *> AccessibilityWalk::pressableCards() const
{
    QList<QWidget *> cards;
    QSet<QString> classes;
    for (QWidget *window : a11y::shownWindows()) {
        for (QWidget *w : window->findChildren<QWidget *>()) {
            // One card stands for its class, so a list of fifty equal rows is pressed once. A
            // class without Q_OBJECT reports the name of its nearest base that has it, and is
            // grouped with that base.
            const QString kind = QString::fromLatin1(w->metaObject()->className());
            if (!w->isVisible() || !a11y::onScreen(w) || !w->isEnabled() || !hasAccessiblePress(w)
                || classes.contains(kind))
                continue;
            // Noted only after the tests above, so a hidden or disabled first instance does not
            // use up its class.
            classes.insert(kind);
            cards << w;
        }
    }
    return cards;
}

QString AccessibilityWalk::pressEveryCard()
{
    const bool panelOpen = opened().contains(QStringLiteral("panel "));
    QWidget *modal = QApplication::activeModalWidget();
    // Collected in full before the first press, as pressing changes the widgets being searched.
    QList<QPointer<QWidget>> cards;
    for (QWidget *card : pressableCards()) {
        // Cards outside the modal dialog are pressed only to see that nothing opens; they never
        // join the list for the full check.
        if (modal && card->window() != modal) {
            // behind a dialog: a click cannot reach it, a screen reader's press must not either
            const QString before = opened();
            a11y::press(card);
            QCoreApplication::processEvents();
            if (opened() != before)
                return a11y::describe(card) + QStringLiteral(": pressed behind the dialog, it opened ") + opened();
            continue;
        }
        bool inPanel = false;
        for (QWidget *up = card; up && !inPanel; up = up->parentWidget())
            inPanel = qobject_cast<SidePanel *>(up) != nullptr;
        // With a panel open only the cards inside it are pressed; the ones beside or beneath it
        // are left out.
        if (!panelOpen || inPanel)
            cards << card;
    }
    for (const QPointer<QWidget> &card : cards) {
        // An earlier card may have led to this one being deleted or hidden.
        if (!card || !card->isVisible())
            continue;
        const QString before = opened();
        const QString wrong = pressOpensWhatAClickOpens(card);
        if (!wrong.isEmpty())
            return wrong;
        // With the picker gone the remaining cards have nothing to be pressed in, so this ends the
        // run as a success.
        if (closedOnly(before, opened()))
            return {};  // a choice closed the picker the cards were in
        if (!closeBackTo(before))
            return a11y::describe(card) + QStringLiteral(": what the click opened did not close");
    }
    return {};
}

// The order matters: the findings are read from the untouched screen, because pressing cards opens
// and closes things. Cards are pressed only when there were no findings, so the first failure is
// what gets reported.
QString AccessibilityWalk::openAndCheck(const std::function<bool()> &open)
{
    if (!m_dash)
        return QStringLiteral("the shell did not come");
    if (!QTest::qWaitFor([&] { return m_dash->bloc()->state().status == DashboardStatus::success; }, 15000))
        return QStringLiteral("the home figures did not come");
    if (!open())
        return QStringLiteral("the screen did not open");
    settle();
    const QStringList found = problems();
    if (!found.isEmpty())
        return found.join(QLatin1Char('\n'));
    return pressEveryCard();
}

void AccessibilityWalk::settle() const
{
    (void)QTest::qWaitFor([] {
        // A spinner holds the wait only while it is on screen, a loading image whenever it is
        // visible. After 8 seconds the checks go ahead regardless.
        for (QWidget *window : a11y::shownWindows()) {
            for (ProgressSpinner *spinner : window->findChildren<ProgressSpinner *>()) {
                if (spinner->isVisible() && a11y::onScreen(spinner))
                    return false;
            }
            for (AssetImageLoader *image : window->findChildren<AssetImageLoader *>()) {
                if (image->isVisible() && image->isLoading())
                    return false;
            }
        }
        return true;
    }, 8000);
    // A last turn of the event loop for layout and painting that follow the final load.
    QTest::qWait(50);
}

QStringList AccessibilityWalk::problems() const
{
    const QList<QWidget *> windows = a11y::shownWindows();
    QStringList found = a11y::unspokenTexts(windows);
    found += a11y::controlsWithoutAction(windows);
    // Tab stays inside a modal dialog, so the keyboard walk is made there when one is shown, else
    // in the main window. With several, the last one listed is taken.
    QWidget *active = m_app->window();
    for (QWidget *window : windows) {
        if (qobject_cast<QDialog *>(window) && window->isModal())
            active = window;
    }
    // Comes last because the walk moves the focus and may scroll, which would change what the
    // other two checks see.
    found += a11y::keyboardProblems(active);
    return found;
}
