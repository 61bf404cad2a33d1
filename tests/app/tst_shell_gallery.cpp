// The shell's screens as a person sees them, at a desktop and a narrow window size, on the real
// root against the test back end: every label must show its whole text. Set VORTELAN_SCREENS_DIR
// to a folder to save a screenshot of each.
#include "core/widgets/bar_chart.h"
#include "app/app_root.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/asset_image_loader.h"
#include "core/widgets/menu_tile.h"
#include "core/widgets/ui_helpers.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/views/more_menu_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/disabled_account_view.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "features/settings/presentation/views/basic_info_view.h"
#include "features/settings/presentation/views/support_view.h"
#include "features/settings/presentation/views/trash_view.h"
#include "features/settings/presentation/views/widgets/trash_tab.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"
#include "support/accessibility_probe.h"
#include "support/shell_fixture.h"

#include <QApplication>
#include <QDir>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QtTest>

#include <tuple>
#include <utility>

using namespace std::chrono_literals;

class TestShellGallery : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;

    // Labels whose text is wider than the room they were given (the ones that cut their text
    // with an ellipsis on purpose keep it in "fullText").
    QStringList clippedLabels(QWidget *top)
    {
        QStringList clipped;
        for (QLabel *label : top->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(top) || label->wordWrap() || label->text().isEmpty()
                || label->property("fullText").isValid() || label->textFormat() == Qt::RichText)
                continue;
            const int needed = label->fontMetrics().horizontalAdvance(label->text());
            if (needed > label->contentsRect().width() + 1)
                clipped << QStringLiteral("%1 \"%2\" (%3 > %4)").arg(label->objectName(), label->text()).arg(needed)
                               .arg(label->contentsRect().width());
        }
        return clipped;
    }

    void settle()
    {
        for (AssetImageLoader *image : m_app->window()->findChildren<AssetImageLoader *>()) {
            if (image->isVisible())
                QTRY_VERIFY(!image->isLoading());
        }
        QTest::qWait(50);
    }

    // Opens a destination of the shell (`index` in the rail's order) as a person does: through
    // the rail, the bottom bar, or the more menu; returns its screen or page.
    QWidget *openDestination(DashboardView *dash, int index, bool desktop)
    {
        static const char *const keys[] = {"home", "products", "invoices", "customers", "expenses",
                                           "suppliers", "categories", "reports", "settings"};
        QWidget *before = dash->currentScreen();
        if (desktop) {
            QTest::mouseClick(dash->rail()->item(index), Qt::LeftButton);
        } else if (index < 4) {
            QTest::mouseClick(dash->bottomBar()->item(index), Qt::LeftButton);
        } else {
            QTest::mouseClick(dash->bottomBar()->item(4), Qt::LeftButton);
            QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
            if (!menu)
                return nullptr;
            QTest::mouseClick(menu->findChild<MenuTile *>(QStringLiteral("more_tile_") + QLatin1String(keys[index])),
                              Qt::LeftButton);
            return QTest::qWaitFor([this] { return m_app->navigator()->top() != m_app->shell(0); }, 10000)
                       ? m_app->navigator()->top()
                       : nullptr;
        }
        QWidget *screen = nullptr;
        QTest::qWaitFor([&] {
            screen = dash->currentScreen();
            return screen && screen != before;
        }, 10000);
        return screen;
    }

    static LazyListView *shownRows(QWidget *screen)
    {
        for (LazyListView *list : screen->findChildren<LazyListView *>())
            if (list->isVisible() && list->count() > 0)
                return list;
        return nullptr;
    }

    // What of `w` shows in `window`: its box cut to each of its ancestors'.
    static QRect shownBox(const QWidget *w, const QWidget *window)
    {
        QRect box(w->mapTo(window, QPoint(0, 0)), w->size());
        for (const QWidget *up = w->parentWidget(); up && up != window; up = up->parentWidget())
            box &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
        return box;
    }

    // Whether `w` lies in the scrolled content of a scroll area (rows, cards, a form's fields):
    // such content scrolls out from under a notice.
    static bool scrolls(const QWidget *w)
    {
        for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget())
            if (auto *area = qobject_cast<const QAbstractScrollArea *>(up->parentWidget()); area && area->viewport() == up)
                return true;
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
    }

    void cleanup()
    {
        m_app.reset();
        setAppNotificationDuration(4s);
        setAppSnackBarDuration(4s);
    }

    void screens_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QList<QSize>>("before");  // the sizes the window passes through first
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
            for (const char *screen : {"home", "more_menu", "settings", "basic_info", "support", "trash", "disabled"})
                QTest::addRow("%s %dx%d", screen, size.width(), size.height()) << size << QString::fromLatin1(screen)
                                                                               << QList<QSize>();
        }
        // the smallest desktop window: the nine destinations still fit beside the home tab
        QTest::addRow("home 1100x640") << QSize(1100, 640) << QStringLiteral("home") << QList<QSize>();
        // across the break and back, each layout is laid out and scaled as if opened at its size
        QTest::addRow("home 960x700 after 1280x800") << QSize(960, 700) << QStringLiteral("home")
                                                     << QList<QSize>{QSize(960, 700), QSize(1280, 800)};
        QTest::addRow("home 1280x800 after 960x700") << QSize(1280, 800) << QStringLiteral("home")
                                                     << QList<QSize>{QSize(1280, 800), QSize(960, 700)};
    }

    // Scrolled to its end, every list shows its last rows clear of the round buttons floating over
    // it (narrow windows have them; wide ones put their actions in the header).
    void listEndsClearTheFloatingButtons_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("destination");
        const std::pair<const char *, int> screens[] = {{"products", 1},  {"invoices", 2},  {"customers", 3},
                                                        {"expenses", 4},  {"suppliers", 5}, {"categories", 6}};
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)})
            for (const auto &[name, index] : screens)
                QTest::addRow("%s %dx%d", name, size.width(), size.height()) << size << index;
    }

    void listEndsClearTheFloatingButtons()
    {
        QFETCH(QSize, size);
        QFETCH(int, destination);
        ShellFixture::Options options;
        options.width = size.width();
        options.height = size.height();
        m_app = std::make_unique<ShellFixture>(options);
        m_app->open();
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::success, 15000);
        QWidget *screen = openDestination(dash, destination, size.width() >= 1100);
        QVERIFY(screen);
        LazyListView *list = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((list = shownRows(screen)) != nullptr, 15000);
        settle();
        QWidget *window = m_app->window();
        const auto boxIn = [window](const QWidget *w) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); };
        QList<QRect> buttons;
        for (FloatingActionButton *button : window->findChildren<FloatingActionButton *>())
            if (button->isVisible())
                buttons << boxIn(button);

        // to the very end, as a person scrolls: next pages come in until the list ends (or for a
        // while), and the list stays at its end
        QScrollBar *bar = list->verticalScrollBar();
        for (int still = 0, tries = 0; still < 3 && tries < 80; ++tries) {
            const int rows = list->count();
            const int range = bar->maximum();
            bar->setValue(bar->maximum());
            QTest::qWait(40);
            still = rows == list->count() && range == bar->maximum() && bar->value() == bar->maximum() ? still + 1 : 0;
        }
        bar->setValue(bar->maximum());
        const QRect view = boxIn(list->viewport());
        QList<QWidget *> shown = list->visibleRowWidgets();
        if (list->footer() && list->footer()->isVisible())
            shown << list->footer();
        QVERIFY(!shown.isEmpty());
        QStringList covered;
        for (QWidget *row : shown) {
            const QRect box = boxIn(row) & view;
            for (const QRect &button : buttons)
                if (box.intersects(button))
                    covered << QStringLiteral("%1 (%2,%3 %4x%5) under a button at %6,%7")
                                   .arg(row->objectName())
                                   .arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())
                                   .arg(button.x()).arg(button.y());
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));
    }

    // A notice stands in one place of each layout, whatever the screen: on a wide window at the
    // bottom right of the page, 16 left of the rail and 16 above the window's foot; on a narrow
    // one across the page's foot, 10 above the bottom navigation bar. Neither covers a control
    // that stays where it is (the navigation, a switch, a search field, a floating button, the
    // invoice panel's buttons); what scrolls goes out from under it.
    void noticesStandInOnePlace_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("destination");
        QTest::addColumn<bool>("withPanel");
        const std::tuple<const char *, int, bool> screens[] = {
            {"home", 0, false}, {"products", 1, false}, {"invoices", 2, false}, {"invoice panel", 2, true},
            {"customers", 3, false}, {"categories", 6, false}, {"settings", 8, false}};
        for (const QSize size : {QSize(1280, 800), QSize(960, 700)})
            for (const auto &[name, index, panel] : screens)
                if (!panel || size.width() >= 1100)
                    QTest::addRow("%s %dx%d", name, size.width(), size.height()) << size << index << panel;
    }

    void noticesStandInOnePlace()
    {
        QFETCH(QSize, size);
        QFETCH(int, destination);
        QFETCH(bool, withPanel);
        const bool desktop = size.width() >= 1100;
        ShellFixture::Options options;
        options.width = size.width();
        options.height = size.height();
        m_app = std::make_unique<ShellFixture>(options);
        m_app->open();
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::success, 15000);
        QWidget *screen = destination == 0 ? m_app->waitForScreen(QStringLiteral("home_content"))
                                           : openDestination(dash, destination, desktop);
        QVERIFY(screen);
        if (withPanel) {
            LazyListView *list = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((list = shownRows(screen)) != nullptr, 15000);
            QTest::mouseClick(list->visibleRowWidgets().first(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(screen->findChild<QAbstractButton *>(QStringLiteral("invoice_share")) != nullptr
                                         && screen->findChild<QAbstractButton *>(QStringLiteral("invoice_share"))->isVisible(),
                                     10000);
        }
        settle();
        QTest::qWait(400);  // a panel's opening

        QWidget *window = m_app->window();
        // it stays while it is looked at
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
        showAppSnackBar(screen, QStringLiteral("تم حفظ المنتج بنجاح"));
        const ScreenScale &s = ScreenScale::instance();
        QPointer<QWidget> notice;
        QRect card;
        if (desktop) {
            notice = window->findChild<QWidget *>(QStringLiteral("appNotification"));
            QVERIFY(notice);
            const QRect rail = shownBox(dash->rail(), window);
            // the card lies 12 px inside the widget (its shadow), 4 more above its foot
            QTRY_COMPARE(notice->geometry().right() + 1 - 12, rail.left() - int(std::lround(s.w(16))));
            card = notice->geometry().adjusted(12, 12, -12, -16);
            QCOMPARE(card.bottom() + 1, window->height() - int(std::lround(s.h(16))));
        } else {
            notice = window->findChild<QWidget *>(QStringLiteral("appSnackBar"));
            QVERIFY(notice && notice->isVisible());
            card = notice->geometry();
            if (dash->isVisible()) {
                const QRect bar = shownBox(dash->bottomBar(), window);
                QCOMPARE(card.bottom() + 1, bar.top() - 10);
            } else {
                QCOMPARE(card.bottom() + 1, window->height() - 10);
            }
            QCOMPARE(card.left(), 15);
            QCOMPARE(card.right() + 1, window->width() - 15);
        }
        QCoreApplication::processEvents();  // the floating buttons rise
        QStringList covered;
        for (QWidget *w : window->findChildren<QWidget *>()) {
            if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w == notice
                || notice->isAncestorOf(w) || qobject_cast<QAbstractScrollArea *>(w) || scrolls(w))
                continue;
            if (shownBox(w, window).intersects(card))
                covered << QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()),
                                                             w->objectName() + QLatin1Char(' ') + w->accessibleName());
        }
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral("; "))));

        // a page opened and closed while it shows: it follows the bottom bar away and back
        if (!desktop && dash->isVisible()) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("over_the_shell"));
            m_app->navigator()->push(page);
            QVERIFY(m_app->waitForPage(QStringLiteral("over_the_shell")));
            QTRY_COMPARE(notice->geometry().bottom() + 1, window->height() - 10);
            m_app->navigator()->pop();
            QTRY_VERIFY(dash->isVisible());
            QTRY_COMPARE(notice->geometry().bottom() + 1, shownBox(dash->bottomBar(), window).top() - 10);
        }
    }

    void screens()
    {
        QFETCH(QSize, size);
        QFETCH(QString, screen);
        QFETCH(QList<QSize>, before);
        const QSize first = before.isEmpty() ? size : before.first();
        ShellFixture::Options options;
        options.width = first.width();
        options.height = first.height();
        m_app = std::make_unique<ShellFixture>(options);
        m_app->open();
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QTRY_COMPARE_WITH_TIMEOUT(dash->bloc()->state().status, DashboardStatus::success, 15000);
        QList<QSize> resizes;  // from the first size: the rest of the way, then the size looked at
        for (qsizetype i = 1; i < before.size(); ++i)
            resizes << before.at(i);
        if (!before.isEmpty())
            resizes << size;
        for (const QSize next : resizes) {
            QVERIFY(m_app->waitForScreen(QStringLiteral("home_content")));
            settle();
            m_app->resize(next.width(), next.height());
        }
        const bool desktop = size.width() >= 1100;
        Navigator *nav = m_app->navigator();

        QWidget *shown = nullptr;
        if (screen == QLatin1String("home")) {
            shown = m_app->waitForScreen(QStringLiteral("home_content"));
            QVERIFY(shown);
            QTRY_VERIFY_WITH_TIMEOUT(!shown->findChild<BarChart *>(QStringLiteral("home_chart_bars"))->bars().isEmpty(), 15000);
        } else if (screen == QLatin1String("more_menu")) {
            if (desktop) {
                // the menu belongs to narrow windows; looked at wide as a page
                nav->push(new MoreMenuView);
                shown = m_app->waitForPage(QStringLiteral("more_menu"));
            } else {
                QTest::mouseClick(dash->bottomBar()->item(4), Qt::LeftButton);
                shown = m_app->waitForScreen(QStringLiteral("more_menu"));
            }
        } else if (screen == QLatin1String("settings")) {
            if (desktop) {
                QTest::mouseClick(dash->rail()->item(8), Qt::LeftButton);
                shown = m_app->waitForScreen(QStringLiteral("settings"));
            } else {
                QTest::mouseClick(dash->bottomBar()->item(4), Qt::LeftButton);
                QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
                QVERIFY(menu);
                QTest::mouseClick(menu->findChild<MenuTile *>(QStringLiteral("more_tile_settings")), Qt::LeftButton);
                shown = m_app->waitForPage(QStringLiteral("settings"));
            }
        } else if (screen == QLatin1String("basic_info")) {
            nav->push(new BasicInfoView);
            shown = m_app->waitForPage(QStringLiteral("basic_info"));
        } else if (screen == QLatin1String("support")) {
            nav->push(new SupportView);
            shown = m_app->waitForPage(QStringLiteral("support"));
        } else if (screen == QLatin1String("trash")) {
            nav->push(new TrashView);
            shown = m_app->waitForPage(QStringLiteral("trash"));
            QVERIFY(shown);
            auto *view = qobject_cast<TrashView *>(shown);
            QTRY_VERIFY_WITH_TIMEOUT(view->currentTab() && view->currentTab()->rows().size() == 6, 15000);
            QTest::mouseClick(view->currentTab()->rows()[1], Qt::LeftButton);
            QTest::mouseClick(view->currentTab()->rows()[3], Qt::LeftButton);
        } else if (screen == QLatin1String("disabled")) {
            m_app->backend().shop().setActive(false);
            dash->bloc()->add(FetchDashboardData{});
            QTRY_VERIFY_WITH_TIMEOUT(dash->disabledScreen() && dash->disabledScreen()->isVisible(), 15000);
            shown = dash->disabledScreen();
        }
        QVERIFY(shown);
        settle();

        // nothing asks the window to grow beyond the size it was given
        QCOMPARE(m_app->window()->size(), size);
        const QStringList clipped = clippedLabels(m_app->window());
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
        // nor is any painted text cut along its top or its foot
        const QStringList cut = a11y::cutTexts({m_app->window()});
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));

        if (const QByteArray dir = qgetenv("VORTELAN_SCREENS_DIR"); !dir.isEmpty()) {
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            const QString file = QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png"));
            QVERIFY(m_app->window()->grab().save(file));
        }
    }
};

QTEST_MAIN(TestShellGallery)
#include "tst_shell_gallery.moc"
