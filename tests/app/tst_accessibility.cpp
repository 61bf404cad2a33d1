// What a screen reader finds on the shell's screens: every figure, amount and status that a screen
// paints reaches the accessibility tree (walked from the window, as assistive technology walks it),
// and every card and row that opens something offers a press action that opens it.
#include "core/widgets/bar_chart.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_badge.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "features/products/presentation/widgets/product_card.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/accessible_press.h"
#include "kit/ui/side_panel.h"
#include "features/products/presentation/views/product_details_view.h"
#include "features/products/presentation/views/product_form_view.h"
#include "features/products/presentation/views/products_view.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/more_menu_view.h"
#include "features/dashboard/presentation/widgets/disabled_account_view.h"
#include "features/settings/presentation/views/basic_info_view.h"
#include "features/settings/presentation/views/support_view.h"
#include "features/settings/presentation/views/trash_view.h"
#include "features/settings/presentation/views/widgets/trash_tab.h"
#include "kit/ui/lazy_list_view.h"
#include "support/accessibility_probe.h"
#include "support/accessibility_walk.h"
#include "support/shell_fixture.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QDialog>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using a11y::press;
using a11y::spokenTexts;

// A match anywhere inside a text is enough, since one node may say several facts at once: "12" is
// found in "Quantity 12", and in "120" as well. An empty needle matches the first text there is,
// so check that a value is not empty before relying on the answer.
bool spoken(const QStringList &texts, const QString &needle)
{
    for (const QString &text : texts) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

// What one widget's own interface says: its name and description.
QString ownWords(QWidget *widget)
{
    // Asks this widget alone, not its children, so a value found here is said by the widget
    // itself. Without an interface the result is empty, and a check for a value in it fails.
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(widget);
    return node ? node->text(QAccessible::Name) + QLatin1Char(' ') + node->text(QAccessible::Description) : QString();
}

// Hidden widgets are left out, such as those on a page that is not showing. A widget scrolled out
// of sight still counts, as isVisible() does not look at clipping.
template<typename T>
QList<T *> shownOf(QWidget *top)
{
    QList<T *> shown;
    for (T *w : top->findChildren<T *>()) {
        if (w->isVisible())
            shown << w;
    }
    return shown;
}


// Opens `screen` as a user gets to it; false when it did not come.
bool openScreen(AccessibilityWalk &walk, const QString &screen)
{
    // Each screen name has its own branch, and a branch that matches always returns. A new name in
    // the test's data rows needs a branch here too.
    ShellFixture &app = walk.app();
    Navigator *nav = app.navigator();
    const bool desktop = walk.desktop();
    // Waits until at least this many pressable widgets are visible, whatever their class, so that
    // a list is looked at after its entries have come.
    const auto cardsIn = [](QWidget *top, int atLeast) {
        return QTest::qWaitFor([&] {
            int shown = 0;
            for (QWidget *w : top->findChildren<QWidget *>()) {
                if (hasAccessiblePress(w) && w->isVisible())
                    ++shown;
            }
            return shown >= atLeast;
        }, 15000);
    };
    // Presses only the first widget that is both visible and on screen; when that press fails or
    // opens nothing, the others are not tried. Success means that what walk.opened() reports has
    // changed.
    const auto pressFirst = [&](QWidget *top) {
        for (QWidget *w : top->findChildren<QWidget *>()) {
            if (hasAccessiblePress(w) && w->isVisible() && a11y::onScreen(w)) {
                // Read before the press, as the press itself may already open something and leave
                // no change to see.
                const QString before = walk.opened();
                if (!a11y::press(w))
                    return false;
                return QTest::qWaitFor([&] { return walk.opened() != before; }, 15000);
            }
        }
        return false;
    };
    // Takes a product from a card in the loaded list, so the details and the edit form are opened
    // for one that the application really shows. Empty when the list did not fill.
    const auto firstProduct = [&]() -> std::optional<ProductRef> {
        QWidget *products = walk.go(QStringLiteral("products"));
        if (!products || !cardsIn(products, 3))
            return std::nullopt;
        for (ProductCard *card : products->findChildren<ProductCard *>()) {
            if (card->isVisible())
                return card->product();
        }
        return std::nullopt;
    };

    if (screen == QLatin1String("home")) {
        QWidget *home = app.waitForScreen(QStringLiteral("home_content"), 15000);
        // The screen can be there before its data, so this also waits for the chart to have bars.
        return home && QTest::qWaitFor([&] {
            auto *chart = home->findChild<BarChart *>(QStringLiteral("home_chart_bars"));
            return chart && !chart->bars().isEmpty();
        }, 15000);
    }
    if (screen == QLatin1String("more_menu")) {
        // The desktop size pushes the menu onto the navigator directly; the narrow one clicks item
        // 4 of the bottom bar.
        if (desktop) {
            nav->push(new MoreMenuView);
            return app.waitForPage(QStringLiteral("more_menu"));
        }
        QTest::mouseClick(walk.dash()->bottomBar()->item(4), Qt::LeftButton);
        return app.waitForScreen(QStringLiteral("more_menu"));
    }
    if (screen == QLatin1String("settings"))
        return walk.go(QStringLiteral("settings"));
    if (screen == QLatin1String("basic_info")) {
        nav->push(new BasicInfoView);
        return app.waitForPage(QStringLiteral("basic_info"));
    }
    if (screen == QLatin1String("support")) {
        nav->push(new SupportView);
        return app.waitForPage(QStringLiteral("support"));
    }
    if (screen == QLatin1String("trash")) {
        nav->push(new TrashView);
        auto *view = qobject_cast<TrashView *>(app.waitForPage(QStringLiteral("trash")));
        // The count is exact: with five rows or seven the wait runs to its limit and the screen
        // counts as not opened. Keep it in step with the trashed entries that the first tab shows.
        return view && QTest::qWaitFor([&] { return view->currentTab() && view->currentTab()->rows().size() == 6; }, 15000);
    }
    if (screen == QLatin1String("disabled")) {
        // The shop has to be inactive before the dashboard is fetched again, because the disabled
        // screen is expected to come from that fetch.
        app.backend().shop().setActive(false);
        walk.dash()->bloc()->add(FetchDashboardData{});
        return QTest::qWaitFor([&] { return walk.dash()->disabledScreen() && walk.dash()->disabledScreen()->isVisible(); }, 15000);
    }
    if (screen == QLatin1String("categories") || screen == QLatin1String("category_form")) {
        QWidget *categories = walk.go(QStringLiteral("categories"));
        if (!categories || !cardsIn(categories, 3))
            return false;
        if (screen == QLatin1String("categories"))
            return true;
        // Noted before the click, so that the form is recognised by the change whether it opens in
        // a panel or as a page.
        const QString before = walk.opened();
        return walk.clickButtonNamed(QStringLiteral("إضافة")) && QTest::qWaitFor([&] { return walk.opened() != before; }, 15000);
    }
    if (screen == QLatin1String("products") || screen == QLatin1String("product_opened")
        || screen == QLatin1String("product_form")) {
        QWidget *products = walk.go(QStringLiteral("products"));
        if (!products || !cardsIn(products, 3))
            return false;
        if (screen == QLatin1String("products"))
            return true;
        // Goes through the card's own press, unlike product_details below, which pushes the view
        // itself and so checks it as a page at both sizes.
        if (screen == QLatin1String("product_opened"))
            return pressFirst(products);
        const QString before = walk.opened();
        return walk.clickButtonNamed(QStringLiteral("إضافة")) && QTest::qWaitFor([&] { return walk.opened() != before; }, 15000);
    }
    if (screen == QLatin1String("product_details") || screen == QLatin1String("product_form_edit")) {
        const std::optional<ProductRef> product = firstProduct();
        if (!product)
            return false;
        if (screen == QLatin1String("product_details")) {
            nav->push(new ProductDetailsView(*product, false));
            return app.waitForPage(QStringLiteral("product_details"));
        }
        // The same view as the empty form, here given a product to edit.
        nav->push(new ProductFormView(*product));
        return app.waitForPage(QStringLiteral("product_form"));
    }
    // The list's name is the kind plus an "s". For "supplier_opened" the customer round is
    // skipped, the "suppliers" list is opened, and the ending then picks what to do in it.
    for (const QString &kind : {QStringLiteral("customer"), QStringLiteral("supplier")}) {
        if (!screen.startsWith(kind))
            continue;
        QWidget *list = walk.go(kind + QLatin1Char('s'));
        if (!list || !cardsIn(list, 3))
            return false;
        if (screen == kind + QLatin1Char('s'))
            return true;
        if (screen.endsWith(QLatin1String("_opened"))) {
            if (!pressFirst(list))
                return false;
            // pressFirst() only shows that something opened. The figure may arrive later, and
            // checking before it came would miss the text that matters most here.
            return QTest::qWaitFor([&] {
                auto *details = app.window()->findChild<AccountDetailsBody *>();
                return details && details->isVisible() && !details->figureAmount().isEmpty();
            }, 15000);
        }
        // Whatever ending is left is taken as the form, opened with the list's add button.
        const QString before = walk.opened();
        return walk.clickButtonNamed(QStringLiteral("إضافة")) && QTest::qWaitFor([&] { return walk.opened() != before; }, 15000);
    }
    // An unknown name is answered like a screen that did not come.
    return false;
}

} // namespace

// Runs the shell at a desktop and a narrow size and compares what its widgets show with what the
// accessibility tree says. The tests for single widgets open their own application with openAt(),
// move with go(), wait for the data, collect the spoken texts once and then compare; pressOpens()
// comes after that, since it changes the screen. The last test leaves all this to
// AccessibilityWalk and does not use m_app.
class TestAccessibility : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;

    // Null when the shell did not come in time, so callers check the result first. The new fixture
    // is built before the assignment releases an old one; cleanup() empties m_app after each row,
    // which keeps two from being alive together.
    DashboardView *openAt(QSize size)
    {
        ShellFixture::Options options;
        options.width = size.width();
        options.height = size.height();
        m_app = std::make_unique<ShellFixture>(options);
        m_app->open();
        return m_app->shell(15000);
    }

    // Opens a destination as a user does: the rail on desktop, the bottom bar or its more menu.
    QWidget *go(DashboardView *dash, int railIndex, int barIndex, const QString &menuKey, const QString &screen)
    {
        // The width decides which arguments count: from 1100 on only railIndex, below that
        // barIndex, or menuKey when barIndex is negative. Suppliers, with 5, -1 and "suppliers",
        // are item 5 of the rail at 1280 wide; at 960 the menu is opened with item 4 and the tile
        // "more_tile_suppliers" is clicked.
        if (dash->width() >= 1100) {
            QTest::mouseClick(dash->rail()->item(railIndex), Qt::LeftButton);
        } else if (barIndex >= 0) {
            QTest::mouseClick(dash->bottomBar()->item(barIndex), Qt::LeftButton);
        } else {
            QTest::mouseClick(dash->bottomBar()->item(4), Qt::LeftButton);
            QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
            if (!menu)
                return nullptr;
            QWidget *tile = menu->findChild<QWidget *>(QStringLiteral("more_tile_") + menuKey);
            if (!tile)
                return nullptr;
            QTest::mouseClick(tile, Qt::LeftButton);
            // What the menu opens is awaited as a page, while the rail and the bar lead to a
            // screen.
            return m_app->waitForPage(screen, 15000);
        }
        return m_app->waitForScreen(screen, 15000);
    }

    // Pressing through the accessibility interface opens what a click opens: the side panel on
    // desktop, a page on a narrow window.
    void pressOpens(QWidget *card)
    {
        // Taken before the press, as the narrow case is judged by the navigator growing deeper
        // than this.
        const int depth = m_app->navigator()->depth();
        QVERIFY2(press(card), qPrintable(card->objectName()));
        if (m_app->window()->width() >= 1100) {
            // A panel can be visible while its width is still 0, so the wait goes on until it has
            // begun to open. The list is asked again on each try, and the empty check keeps
            // front() from being called on an empty list.
            QTRY_VERIFY_WITH_TIMEOUT(!shownOf<SidePanel>(m_app->window()).isEmpty()
                                         && shownOf<SidePanel>(m_app->window()).front()->currentWidth() > 0,
                                     15000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_app->navigator()->depth() > depth, 15000);
        }
    }

private Q_SLOTS:
    // The theme is installed once, before the first application is opened; without it there is no
    // point in running the rest.
    void initTestCase() { QVERIFY(AppTheme::install(*qApp)); }
    // Runs after every data row, passed or failed, so each row starts with a fresh application.
    void cleanup() { m_app.reset(); }

    // One size on each side of the 1100 limit that go() and pressOpens() use. Qt Test does not run
    // a slot whose name ends in _data as a test, so this one only serves the others.
    void sizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    void theHomeTabsFiguresAndBarsAreRead_data() { sizes_data(); }
    void theHomeTabsFiguresAndBarsAreRead()
    {
        QFETCH(QSize, size);
        DashboardView *dash = openAt(size);
        QVERIFY(dash);
        QWidget *home = m_app->waitForScreen(QStringLiteral("home_content"), 15000);
        QVERIFY(home);
        BarChart *chart = nullptr;
        // The assignment is part of the condition, so the chart is looked up anew on each try and
        // is set once the wait succeeds.
        QTRY_VERIFY_WITH_TIMEOUT((chart = home->findChild<BarChart *>(QStringLiteral("home_chart_bars"))) && !chart->bars().isEmpty(),
                                 15000);
        // Exactly four cards are expected; adding one to the home tab means changing this number.
        QTRY_COMPARE_WITH_TIMEOUT(shownOf<StatCard>(home).size(), 4, 15000);
        // A snapshot of the whole window, so it has to come after the waits: text that appears
        // later is not in it.
        const QStringList texts = spokenTexts(m_app->window());
        for (StatCard *card : shownOf<StatCard>(home)) {
            QVERIFY2(spoken(texts, card->title()), qPrintable(card->title()));
            QVERIFY2(spoken(texts, card->value()), qPrintable(card->title() + QLatin1Char('=') + card->value()));
            // The window's texts could hold the value thanks to a child label; this asks that the
            // card itself says it.
            QVERIFY(ownWords(card).contains(card->value()));
        }
        // the painted chart says each bar's day and its sales
        for (const BarChart::Bar &bar : chart->bars()) {
            // Checked first because an empty name would leave only a space and the value to look
            // for below, and a bar without its day could pass.
            QVERIFY(!bar.spokenName.isEmpty());
            QVERIFY(bar.spokenValue.startsWith(QStringLiteral("$ ")));
            // The day and its amount have to stand side by side: for "Monday" and "$ 40" the chart
            // must say "Monday $ 40", which ties each amount to its own bar.
            QVERIFY(ownWords(chart).contains(bar.spokenName + QLatin1Char(' ') + bar.spokenValue));
        }
        // No number of badges is required, so a home tab without one passes here.
        for (StatusBadge *badge : shownOf<StatusBadge>(home))
            QVERIFY(spoken(texts, badge->text()));
    }

    void productCardsSayTheirPriceAndQuantityAndOpen_data() { sizes_data(); }
    void productCardsSayTheirPriceAndQuantityAndOpen()
    {
        QFETCH(QSize, size);
        DashboardView *dash = openAt(size);
        QVERIFY(dash);
        QWidget *screen = go(dash, 1, 1, {}, QStringLiteral("products_view"));
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(shownOf<ProductCard>(screen).size() >= 3, 15000);
        const QStringList texts = spokenTexts(m_app->window());
        for (ProductCard *card : shownOf<ProductCard>(screen)) {
            QVERIFY2(spoken(texts, card->priceText()), qPrintable(card->nameText()));
            QVERIFY2(spoken(texts, card->quantityText()), qPrintable(card->nameText()));
        }
        // Last, because on a narrow window the press covers the list with a page.
        pressOpens(shownOf<ProductCard>(screen).front());
    }

    void accountTilesSayTheirAmountAndOpen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("rail");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("menuKey");
        QTest::addColumn<QString>("screen");
        // Gives four rows, such as "customers 1280x800". Customers have a place in both bars;
        // suppliers have none in the bottom bar, so their -1 sends go() through the more menu.
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            QTest::addRow("customers %dx%d", size.width(), size.height())
                << size << 3 << 3 << QString() << QStringLiteral("customers");
            QTest::addRow("suppliers %dx%d", size.width(), size.height())
                << size << 5 << -1 << QStringLiteral("suppliers") << QStringLiteral("suppliers");
        }
    }
    void accountTilesSayTheirAmountAndOpen()
    {
        QFETCH(QSize, size);
        QFETCH(int, rail);
        QFETCH(int, bar);
        QFETCH(QString, menuKey);
        QFETCH(QString, screen);
        DashboardView *dash = openAt(size);
        QVERIFY(dash);
        QWidget *shown = go(dash, rail, bar, menuKey, screen);
        QVERIFY(shown);
        // The tiles come with the data, after the screen; comparing earlier could loop over none
        // and pass without checking anything.
        QTRY_VERIFY_WITH_TIMEOUT(shownOf<AccountTile>(shown).size() >= 3, 15000);
        const QStringList texts = spokenTexts(m_app->window());
        for (AccountTile *tile : shownOf<AccountTile>(shown)) {
            QVERIFY2(spoken(texts, tile->content().title), qPrintable(tile->objectName()));
            QVERIFY2(spoken(texts, tile->content().amount), qPrintable(tile->objectName()));
        }
        pressOpens(shownOf<AccountTile>(shown).front());
        // the details the press opened read their figure too
        AccountDetailsBody *details = nullptr;
        // The body may exist before it has an account to show, so its state is awaited as well as
        // its visibility.
        QTRY_VERIFY_WITH_TIMEOUT((details = m_app->window()->findChild<AccountDetailsBody *>()) && details->isVisible()
                                     && details->shown() == AccountDetailsBody::Shown::account,
                                 15000);
        // An empty amount would be found in any text, so it has to be filled before the
        // comparison.
        QTRY_VERIFY_WITH_TIMEOUT(!details->figureAmount().isEmpty(), 15000);
        // The texts are collected again, as the earlier list was made before the details were
        // open.
        QVERIFY2(spoken(spokenTexts(m_app->window()), details->figureAmount()), qPrintable(details->figureAmount()));
    }

    // Every screen the shell's, the catalog's and the accounts' screenshots look at, at both sizes:
    // every text it paints is read, every control is named and reached with Tab, and every card or
    // row with a press action opens with it what a click opens.
    void everyScreenReadsWhatItPaints_data()
    {
        // Each name has to be one that openScreen() knows.
        AccessibilityWalk::addScreenRows({"home", "more_menu", "settings", "basic_info", "support", "trash", "disabled",
                                          "categories", "category_form", "products", "product_opened", "product_form",
                                          "product_details", "product_form_edit", "customers", "customer_opened",
                                          "customer_form", "suppliers", "supplier_opened", "supplier_form"});
    }
    void everyScreenReadsWhatItPaints()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        AccessibilityWalk walk(size);
        // The walk calls back to open the screen and returns a description of what is wrong; an
        // empty one means that the screen passed.
        const QString wrong = walk.openAndCheck([&] { return openScreen(walk, screen); });
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

// Creates the application object that initTestCase() installs the theme on. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
