// The settings area on the real root against the test back end: its tiles and pages, the
// sign-out with its confirmation, the title bar's way back, and the support links.
#include "app/app_root.h"
#include "core/utils/support_contact.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/menu_tile.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/dashboard/presentation/bloc/dashboard_bloc.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "features/settings/presentation/views/settings_view.h"
#include "features/settings/presentation/views/support_view.h"
#include "features/settings/presentation/views/widgets/logout_tile.h"
#include "kit/navigation/navigator.h"
#include "support/shell_fixture.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

// Receives the addresses the application asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // In the order of arrival, which lets a test match addresses to its clicks by index.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this slot by its name, given as a string, so renaming it or changing
    // its parameter breaks the tests at run time and not at compile time.
    void open(const QUrl &url) { opened << url; }
};

// The tests work through real clicks and keys on the widgets and then look at three places: the
// navigator for pages and dialogs, the back end for requests, and the notification label for what
// the user is told.
class TestSettings : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;

    TestBackend &backend() { return m_app->backend(); }

    // The settings on the desktop rail.
    SettingsView *openSettings()
    {
        m_app->open();
        DashboardView *dash = m_app->shell();
        if (!dash)
            return nullptr;
        // The rail entry is addressed by position; a change in the order of the entries has to be
        // followed here.
        QTest::mouseClick(dash->rail()->item(8), Qt::LeftButton);
        // The settings appear inside the shell and not as a pushed page, hence waitForScreen here
        // and waitForPage for the pages opened from them. The result is null for a widget of
        // another type.
        return qobject_cast<SettingsView *>(m_app->waitForScreen(QStringLiteral("settings")));
    }

    QString noticeText()
    {
        // No notification and an empty one both give an empty text, so one call serves to check
        // for a message and for its absence.
        auto *label = m_app->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"));
        return label ? label->text() : QString();
    }

    // Its checks return from this helper only. If no dialog appears, the calling test continues,
    // already marked as failed.
    void answerDialog(bool yes)
    {
        QDialog *dialog = m_app->waitForDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("logout_dialog"));
        if (yes)
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogConfirm")), Qt::LeftButton);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("confirmDialogCancel")), Qt::LeftButton);
    }

private Q_SLOTS:
    void init() { m_app = std::make_unique<ShellFixture>(); }
    void cleanup()
    {
        // The launcher is set on the class and not on one view, so a throwing one left behind
        // would reach the next test. An empty function clears it.
        SupportView::setUrlLauncher({});
        m_app.reset();
    }

    void tilesOpenTheirPages_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("page");
        QTest::newRow("basic information") << "settings_tile_basic_info" << "basic_info";
        QTest::newRow("support") << "settings_tile_support" << "support";
        QTest::newRow("trash") << "settings_tile_trash" << "trash";
    }

    void tilesOpenTheirPages()
    {
        QFETCH(QString, tile);
        QFETCH(QString, page);
        SettingsView *settings = openSettings();
        QVERIFY(settings);
        // on the rail there is no way back to offer
        QVERIFY(!settings->bar()->backButton()->isVisible());
        // The tile is found by its object name, which the data row supplies together with the name
        // of the page it has to open.
        QTest::mouseClick(settings->findChild<MenuTile *>(tile), Qt::LeftButton);
        QWidget *opened = m_app->waitForPage(page);
        QVERIFY(opened);
        QTest::mouseClick(opened->findChild<IconButton *>(QStringLiteral("appGradientBarBack")), Qt::LeftButton);
        // Depth 1 is the shell alone, so the back button has removed the page and nothing else is
        // left on top.
        QTRY_COMPARE(m_app->navigator()->depth(), 1);
    }

    void pushedFromTheMoreMenuItOffersTheWayBack()
    {
        // Drops the fixture made by init() before building another, so that two never exist at
        // once.
        m_app.reset();
        ShellFixture::Options narrow;
        // At this width the shell offers the bottom bar in place of the rail, and the settings are
        // reached through its last step, the more menu.
        narrow.width = 960;
        narrow.height = 700;
        m_app = std::make_unique<ShellFixture>(narrow);
        m_app->open();
        DashboardView *dash = m_app->shell();
        QVERIFY(dash);
        QTest::mouseClick(dash->bottomBar()->item(4), Qt::LeftButton);
        QWidget *menu = m_app->waitForScreen(QStringLiteral("more_menu"));
        QVERIFY(menu);
        QTest::mouseClick(menu->findChild<MenuTile *>(QStringLiteral("more_tile_settings")), Qt::LeftButton);
        // Here the settings are a page of their own on the navigator, unlike on the rail, so there
        // is something to go back to.
        auto *settings = qobject_cast<SettingsView *>(m_app->waitForPage(QStringLiteral("settings")));
        QVERIFY(settings);
        QVERIFY(settings->bar()->backButton()->isVisible());
        QCOMPARE(settings->bar()->backButton()->accessibleName(), QStringLiteral("رجوع"));
        // the back button follows the window's width, not how the page was opened: none on desktop
        QPointer<SettingsView> page(settings);
        m_app->resize(1280, 800);
        // isHidden() tells whether the button itself was hidden, whereas isVisible() would also be
        // false because of a hidden parent.
        QTRY_VERIFY(page && page->bar()->backButton()->isHidden());
        m_app->resize(960, 700);
        QTRY_VERIFY(page && !page->bar()->backButton()->isHidden());
    }

    void cancellingTheSignOutChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }

    void cancellingTheSignOutChangesNothing()
    {
        QFETCH(bool, escape);
        SettingsView *settings = openSettings();
        QVERIFY(settings);
        QTest::mouseClick(settings->logoutTile()->tile(), Qt::LeftButton);
        if (escape) {
            QDialog *dialog = m_app->waitForDialog();
            QVERIFY(dialog);
            // Sent to the dialog itself, so the row tests the dialog's own way of closing without
            // any button.
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            answerDialog(false);
        }
        QTRY_VERIFY(m_app->navigator()->openDialogs().isEmpty());
        // Gives a request sent by mistake time to reach the back end before zero is checked.
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/logout")), 0);
        // The bloc is still in its first state, so the sign-out was not even started.
        QVERIFY(std::holds_alternative<AuthInitial>(m_app->root()->authBloc().state()));
        QCOMPARE(m_app->navigator()->top(), m_app->shell());
    }

    void signingOutLeavesOnlyTheLogin()
    {
        Fault slow;
        // Without the delay the sign-out could finish before the spinner and the blocked tile are
        // looked at.
        slow.delayMs = 400;
        backend().script("POST", QStringLiteral("/api/logout"), slow);
        SettingsView *settings = openSettings();
        QVERIFY(settings);
        QTest::mouseClick(settings->logoutTile()->tile(), Qt::LeftButton);
        answerDialog(true);
        // while it runs: a spinner, and the tile takes no presses
        QTRY_VERIFY_WITH_TIMEOUT(settings->logoutTile()->isLoading(), 15000);
        QVERIFY(settings->findChild<QWidget *>(QStringLiteral("settings_logout_spinner"))->isVisible());
        // A second press during the request must not open another confirmation; openDialogs() is
        // read right after the click.
        QTest::mouseClick(settings->logoutTile(), Qt::LeftButton);
        QVERIFY(m_app->navigator()->openDialogs().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<LoginView *>(m_app->navigator()->top()), 15000);
        // The login stands alone on the navigator: the shell and its pages are gone, and no way
        // back leads into the signed-out account.
        QCOMPARE(m_app->navigator()->depth(), 1);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/logout")), 1);
        // Signing out also has to remove the token from the secure storage, not just change the
        // screen.
        QVERIFY(!m_app->environment().secure()->values.contains(SecureStorageHelper::tokenKey));
    }

    // ---- support ----------------------------------------------------------------------------

    void chatLink_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("digitsOnly");
        QTest::addColumn<QString>("link");
        // The leading 0 of a local number gives way to the country code 963: 0912345678 becomes
        // 963912345678.
        QTest::newRow("local number, digits only") << "https://wa.me/" << "0912345678" << true
                                                   << "https://wa.me/963912345678";
        // Without digitsOnly the same number keeps a plus in front: +963912345678.
        QTest::newRow("local number with the plus") << "https://chat.example/send?phone=" << "0912345678" << false
                                                    << "https://chat.example/send?phone=+963912345678";
        // A number that already starts with 963 must not get the code a second time.
        QTest::newRow("international digits kept") << "https://wa.me/" << "963912345678" << true
                                                   << "https://wa.me/963912345678";
        // With digitsOnly the plus goes and the digits stay as they are.
        QTest::newRow("an international plus dropped") << "https://wa.me/" << "+963912345678" << true
                                                      << "https://wa.me/963912345678";
    }

    void chatLink()
    {
        QFETCH(QString, address);
        QFETCH(QString, number);
        QFETCH(bool, digitsOnly);
        QFETCH(QString, link);
        // A static call with all values passed in, so no window has to be opened.
        QCOMPARE(SupportContact::chatLink(address, number, digitsOnly), link);
    }

    void supportOpensTheLinks()
    {
        m_app->open();
        QVERIFY(m_app->shell());
        m_app->navigator()->push(new SupportView);
        auto *support = qobject_cast<SupportView *>(m_app->waitForPage(QStringLiteral("support")));
        QVERIFY(support);
        QVERIFY(support->chatCard()->subtitle().contains(SupportContact::phone()));
        QVERIFY(support->mailCard()->subtitle().contains(SupportContact::email()));

        UrlCatcher catcher;
        // Handlers are registered for the whole process, and the catcher is a local object. That
        // is why no check stands between setting and unsetting them: a failing one would return
        // early and leave the handler behind.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
        QTest::mouseClick(support->chatCard(), Qt::LeftButton);
        QTest::mouseClick(support->mailCard(), Qt::LeftButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
        // Exactly one address per click; the order of the clicks decides which is which.
        QCOMPARE(catcher.opened.size(), 2);
        // Called without arguments it builds the link from the application's own contact values,
        // the same ones the card has to use.
        QCOMPARE(catcher.opened[0].toString(), SupportContact::chatLink());
        QCOMPARE(catcher.opened[1].toString(), QStringLiteral("mailto:") + SupportContact::email());
        // A notification would mean that the view took a successful opening for a failure.
        QVERIFY(noticeText().isEmpty());
    }

    // Two kinds of failure for each card, each with its own text: nothing takes the address, or
    // the launch itself throws.
    void supportTellsWhatCouldNotOpen_data()
    {
        QTest::addColumn<bool>("chat");
        QTest::addColumn<bool>("throws");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no chat application") << true << false << "لا يمكن فتح الواتساب، تأكد من تثبيت التطبيق.";
        QTest::newRow("no mail application") << false << false << "لا يوجد تطبيق بريد إلكتروني مثبت.";
        QTest::newRow("the chat launch fails") << true << true << "حدث خطأ أثناء فتح الواتساب.";
        QTest::newRow("the mail launch fails") << false << true << "حدث خطأ أثناء فتح البريد الإلكتروني.";
    }

    void supportTellsWhatCouldNotOpen()
    {
        QFETCH(bool, chat);
        QFETCH(bool, throws);
        QFETCH(QString, notice);
        m_app->open();
        QVERIFY(m_app->shell());
        m_app->navigator()->push(new SupportView);
        auto *support = qobject_cast<SupportView *>(m_app->waitForPage(QStringLiteral("support")));
        QVERIFY(support);
        UrlCatcher refuser;
        // The handler has to be set for the scheme of the card that is clicked, as the other
        // card's address would not pass through it.
        const QString scheme = chat ? QStringLiteral("https") : QStringLiteral("mailto");
        if (throws) {
            // Takes the place of the desktop call, so the exception arises inside the view's own
            // launch step and has to end as a notification. cleanup() removes it again.
            SupportView::setUrlLauncher([](const QUrl &) -> bool { throw std::runtime_error("no launcher"); });
        } else {
            // a handler that cannot take the address: nothing opens it
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No such method")));
            // UrlCatcher has no slot named "refuse", so the call by name fails with the warning
            // announced just before. ignoreMessage has to come first, and it also fails the test
            // if the warning never appears.
            QDesktopServices::setUrlHandler(scheme, &refuser, "refuse");
        }
        QTest::mouseClick(chat ? support->chatCard() : support->mailCard(), Qt::LeftButton);
        // Run on both paths: where no handler was set it changes nothing, and otherwise it must
        // happen before the local refuser goes out of scope.
        QDesktopServices::unsetUrlHandler(scheme);
        QTRY_COMPARE_WITH_TIMEOUT(noticeText(), notice, 5000);
    }
};

// Each row of a data function is a separate run with its own init() and cleanup(), so no row sees
// the pages or requests of another.
QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
