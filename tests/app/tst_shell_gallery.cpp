// The shell's screens as a person sees them, at a desktop and a narrow window size, on the real
// root against the test back end: every label must show its whole text. Set VORTELAN_SCREENS_DIR
// to a folder to save a screenshot of each.
#include "core/widgets/bar_chart.h"
#include "app/app_root.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/asset_image_loader.h"
#include "core/widgets/menu_tile.h"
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
#include "kit/ui/progress_spinner.h"
#include "support/shell_fixture.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QtTest>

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

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(AppTheme::install(*qApp));
    }

    void cleanup() { m_app.reset(); }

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

        if (const QByteArray dir = qgetenv("VORTELAN_SCREENS_DIR"); !dir.isEmpty()) {
            const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
            const QString file = QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png"));
            QVERIFY(m_app->window()->grab().save(file));
        }
    }
};

QTEST_MAIN(TestShellGallery)
#include "tst_shell_gallery.moc"
