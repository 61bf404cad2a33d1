/*
 * Drives the sign-in screen inside a real application window and checks what reaches the back end,
 * what the user is shown and which page ends up on top. Each test opens the window through
 * openLogin, types and clicks as a user would, then waits for the asynchronous outcome with the
 * QTRY macros. The environment, back end, window and root pointer are shared members, built anew
 * for each test and taken down in a fixed order. Replies can be scripted before a click, to delay
 * a sign-in or break its answer, and the request count shows whether a click or key really
 * submitted.
 */
#include "app/app_root.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/ui_helpers.h"
#include "app/zerbano_app.h"
#include "core/di/service_locator.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "core/utils/support_contact.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/auth/presentation/widgets/auth_input_field.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/bloc_provider.h"
#include "support/backend_fixture.h"
#include "support/app_fixture.h"

#include <QCoro/QCoroTask>
#include <QDesktopServices>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace std::chrono_literals;

// Lets a Fault be stored in a Qt Test data column and taken out again with QFETCH.
Q_DECLARE_METATYPE(Fault)

// Receives the addresses the application asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Keeps each address in the order received, so its size also shows whether one click opened
    // more than one.
    QList<QUrl> opened;
public Q_SLOTS:
    // Must stay a slot named "open": QDesktopServices finds it by that string at run time, so a
    // rename would still compile.
    void open(const QUrl &url) { opened << url; }
};

class TestLoginView : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> m_env;
    // Made after m_env and destroyed before it, so the back end lives entirely within the
    // environment's lifetime.
    std::unique_ptr<BackendFixture> m_backend;
    // Owns the window; m_root is only borrowed and must not be used once this is reset.
    std::unique_ptr<QMainWindow> m_window;
    // Filled in by openAppWindow and set back to null in cleanup().
    AppRoot *m_root = nullptr;

    // Opens the application and hands back its login page, or null when no first screen appears in
    // time or the first screen is of another type. The QVERIFY macros cannot be used in a function
    // that returns a value, so each caller checks the pointer itself before using it.
    LoginView *openLogin(int width, int height = 800)
    {
        m_window = openAppWindow(m_root, width, height);
        // The first screen does not exist as soon as the window does; waiting here runs the event
        // loop until it is there.
        if (!QTest::qWaitFor([this] { return m_root->firstScreen() != nullptr; }))
            return nullptr;
        auto *login = qobject_cast<LoginView *>(m_root->firstScreen());
        QCoreApplication::processEvents();  // the screen connects to its state holder
        return login;
    }

    // Counts what arrived at the back end rather than what was clicked, so it can also prove that
    // a click or key sent nothing.
    int loginRequests() const { return m_backend->backend().requestCount(QStringLiteral("/api/login")); }

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row, so rows share no
    // window, storage or scripted replies.
    void init()
    {
        m_env = std::make_unique<AppTestEnvironment>();
        m_backend = std::make_unique<BackendFixture>();
    }

    void cleanup()
    {
        // The window goes first, while the back end and the environment it was opened on still
        // exist.
        m_window.reset();
        m_root = nullptr;
        // The root's state holder goes with the window; let pending work finish first.
        QTest::qWait(10);
        m_backend.reset();
        m_env.reset();
    }

    // Nothing is typed, yet a request must still go out: the page does no checking of its own and
    // leaves the verdict to the reply. QString treats null and empty as equal, so the two field
    // comparisons do not tell them apart.
    void emptyFieldsAreSentAsTheyAre()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_COMPARE(loginRequests(), 1);
        const auto request = m_backend->backend().lastRequestTo(QStringLiteral("/api/login"));
        QCOMPARE(request->field(QStringLiteral("email")), QString());
        QCOMPARE(request->field(QStringLiteral("password")), QString());
        // The reply decides the message, shown as an error notice.
        QTRY_VERIFY(login->window()->findChild<QWidget *>(QStringLiteral("appNotification")));
        auto *message = login->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"));
        QVERIFY(message);
        // Gives null when the state is another alternative, hence the check before it is read.
        // Comparing the notice with the state's own message keeps this test free of any fixed
        // wording.
        const auto *failure = std::get_if<AuthFailure>(&m_root->authBloc().state());
        QVERIFY(failure);
        QCOMPARE(message->text(), failure->message);
        QCOMPARE(login->loginButton()->isEnabled(), true);
    }

    // The width decides which widget carries the message: 1280 gives the notification, 960 the
    // snack bar. Each row names the one to look for.
    void failureNoticeIsAnError_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("notice");  // the object name of what shows it
        QTest::newRow("desktop notification") << 1280 << QStringLiteral("appNotification");
        QTest::newRow("narrow snack bar") << 960 << QStringLiteral("appSnackBar");
    }

    // A refused sign-in is told as a failure: the error look, not the success one.
    void failureNoticeIsAnError()
    {
        QFETCH(int, width);
        QFETCH(QString, notice);
        // Keeps the snack bar up for a minute, well beyond the 10 seconds the wait below may take,
        // so it cannot vanish between being found and being examined.
        setAppSnackBarDuration(60s);
        LoginView *login = openLogin(width);
        QVERIFY(login);
        // The address is one the back end knows, so the wrong password alone causes the refusal.
        QTest::keyClicks(login->emailField()->lineEdit(), m_backend->backend().demoEmail());
        QTest::keyClicks(login->passwordField()->lineEdit(), QStringLiteral("wrong password"));
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(login->window()->findChild<QWidget *>(notice), 10000);
        QWidget *shown = login->window()->findChild<QWidget *>(notice);
        // Both kinds of notice are read through properties, so one set of checks serves both. A
        // property that did not exist would read as an empty string or false and fail the
        // comparison.
        QCOMPARE(shown->property("message").toString(), QStringLiteral("البريد الإلكتروني أو كلمة المرور غير صحيحة"));
        QCOMPARE(shown->property("isError").toBool(), true);
        if (notice == QLatin1String("appSnackBar"))
            QCOMPARE(shown->property("backgroundColor").value<QColor>(), AppColors::red);
        // The fields keep what was typed.
        QCOMPARE(login->passwordField()->lineEdit()->text(), QStringLiteral("wrong password"));
        setAppSnackBarDuration(4s);
    }

    // Replies that would take a careless client down: each shows the sign-in failure, and the
    // program goes on (the next sign-in, answered normally, succeeds).
    void brokenRepliesShowTheSignInFailure_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("200,000 nested brackets") << Fault::deeplyNested(200000);
        // The shift multiplies by 1,048,576, so the body is 6,291,456 bytes.
        QTest::newRow("a body of 6 MB") << Fault::hugeBody(6 << 20);
        QTest::newRow("bytes that are not UTF-8") << Fault::notUtf8();
        // The full text is valid JSON, so it is the cut alone that makes this reply unreadable.
        QTest::newRow("cut off mid-body")
            << Fault::cutOff(R"({"token":"1|abcdef","user":{"name":"x","shop":{"id":1}}})", 12);
        // The lambda is called on the spot to change the status before the row is stored. This
        // sends the deep nesting down the path for error replies instead of the one for a status
        // of 200.
        QTest::newRow("an error page nested 100,000 deep")
            << [] { Fault f = Fault::deeplyNested(100000); f.status = 500; return f; }();
    }

    // The scripted fault answers one request only. The first click meets the broken reply and the
    // second gets the ordinary answer, which proves that the client is still usable.
    void brokenRepliesShowTheSignInFailure()
    {
        QFETCH(Fault, fault);
        m_backend->backend().script("POST", QStringLiteral("/api/login"), fault);
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        QTest::keyClicks(login->emailField()->lineEdit(), m_backend->backend().demoEmail());
        QTest::keyClicks(login->passwordField()->lineEdit(), m_backend->backend().demoPassword());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // The limit is a full minute because the larger bodies must be received and rejected
        // before the notice appears.
        QTRY_VERIFY_WITH_TIMEOUT(login->window()->findChild<QWidget *>(QStringLiteral("appNotification")), 60000);
        auto *message = login->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"));
        QVERIFY(message);
        QCOMPARE(message->text(), QStringLiteral("حدث خطأ في تسجيل الدخول"));
        // No token may be left behind by a reply that was not read successfully, even one whose
        // text begins with a token.
        QVERIFY(!m_env->secure()->values.contains(QStringLiteral("secure_token")));
        // The notice may appear before the button is enabled again, and a click on a disabled
        // button would be lost.
        QTRY_VERIFY(login->loginButton()->isEnabled());

        // The fields still hold the demo credentials, so this click repeats the same sign-in
        // without typing.
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView *>(m_root->app()->navigator()->top()), 10000);
    }

    // The widths 1100 and 1099 sit on either side of the change from desktop to narrow layout, so
    // an error of one pixel at the limit is covered.
    void enterSubmitsAtEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("desktop 1280x800") << 1280 << 800;
        QTest::newRow("desktop 1100x800") << 1100 << 800;
        QTest::newRow("narrow 1099x800") << 1099 << 800;
        QTest::newRow("narrow 960x700") << 960 << 700;
    }

    // A keyboard is a keyboard: Enter in the password field signs in on the narrow layout too.
    void enterSubmitsAtEveryWidth()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        LoginView *login = openLogin(width, height);
        QVERIFY(login);
        // Whether these credentials are accepted does not matter here; only the submission is
        // checked.
        QTest::keyClicks(login->emailField()->lineEdit(), QStringLiteral("owner@shop.test"));
        QTest::keyClicks(login->passwordField()->lineEdit(), QStringLiteral("secret"));
        QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);
        // A submission starts at once: the state holder is loading before the key is handled.
        QVERIFY(std::holds_alternative<AuthLoading>(m_root->authBloc().state()));
        QTRY_COMPARE_WITH_TIMEOUT(loginRequests(), 1, 10000);
    }

    // Qt Test finds a test's rows by its name with "_data" added, so sharing rows takes this
    // forwarding function.
    void loadingDisablesTheButtonAndEnter_data() { enterSubmitsAtEveryWidth_data(); }

    void loadingDisablesTheButtonAndEnter()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        Fault slow;
        // Only the delay is set, which leaves the reply itself as usual and holds the loading
        // state for 400 ms.
        slow.delayMs = 400;
        m_backend->backend().script("POST", QStringLiteral("/api/login"), slow);
        LoginView *login = openLogin(width, height);
        QVERIFY(login);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        // Waiting for the disabled button makes sure the key and click below fall within the
        // loading time.
        QTRY_VERIFY(!login->loginButton()->isEnabled());
        QCOMPARE(login->loginButton()->text(), QString());
        QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(login->loginButton()->isEnabled(), 5000);
        // Counted only after the first sign-in has ended, so a submission that had been queued
        // during loading would show up as well.
        QCOMPARE(loginRequests(), 1);
        QCOMPARE(login->loginButton()->text(), QStringLiteral("تسجيل الدخول"));
        // Enter signs in again once the first sign-in has ended.
        QTest::keyClick(login->passwordField()->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(loginRequests(), 2, 10000);
    }

    void eyeButtonShowsAndHidesThePassword()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        // The search starts from each field, not from the page, so the toggle found below is known
        // to belong to the password.
        QVERIFY(!login->emailField()->findChild<QToolButton *>(QStringLiteral("password_toggle")));
        auto *eye = login->passwordField()->findChild<QToolButton *>(QStringLiteral("password_toggle"));
        QVERIFY(eye);
        QLineEdit *edit = login->passwordField()->lineEdit();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QTest::mouseClick(eye, Qt::LeftButton);
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
    }

    void supportLinkOpensTheChat()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        UrlCatcher catcher;
        // Handlers are registered per scheme, so it is taken from the address itself and follows
        // it if that changes.
        const QString scheme = QUrl(LoginView::supportChatUrl()).scheme();
        // From here to the unset call, addresses with this scheme go to the catcher instead of
        // starting a program on the desktop.
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
        auto *link = login->findChild<QPushButton *>(QStringLiteral("support_link"));
        QVERIFY(link);
        QTest::mouseClick(link, Qt::LeftButton);
        // Done before the comparisons because a failing one returns at once, and catcher is
        // destroyed with this function.
        QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(catcher.opened.size(), 1);
        QCOMPARE(catcher.opened.first().toString(), LoginView::supportChatUrl());
        // the number in its international form, as the chat address takes it
        const QString digits = SupportContact::internationalPhone(SupportContact::phone()).remove(QLatin1Char('+'));
        // The plus sign is removed before comparing, so "+123456" would be looked for as "123456"
        // at the end of the address.
        QVERIFY(catcher.opened.first().toString().endsWith(digits));
        QCOMPARE(loginRequests(), 0);
    }

    void tapOutsideTheControlsRemovesFocus()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        QLineEdit *email = login->emailField()->lineEdit();
        email->setFocus();
        // Focus arrives only once the window is active, which may take a few turns of the event
        // loop.
        QTRY_VERIFY(email->hasFocus());
        // Five pixels in from the top left corner is bare background, so the click lands on the
        // page and on none of its controls.
        QTest::mouseClick(login, Qt::LeftButton, {}, QPoint(5, 5));
        QTRY_VERIFY(!email->hasFocus());
    }

    // The login screen draws every pixel itself, so the window beneath is never painted behind
    // it: its corners show the ends of its dark gradient, never the window's page colour.
    void theGradientFillsTheWholeScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("narrow") << 800;
    }

    void theGradientFillsTheWholeScreen()
    {
        QFETCH(int, width);
        LoginView *login = openLogin(width);
        QVERIFY(login);
        const QImage frame = m_window->grab().toImage();
        // The picture is of the whole window, so points on the login page need this offset before
        // they are looked up.
        const QPoint origin = login->mapTo(m_window.get(), QPoint(0, 0));
        // Allows each channel to be off by 3, so an expected red of 20 accepts 17 to 23, but
        // demands full opacity.
        const auto near = [](QColor seen, QColor expected) {
            return qAbs(seen.red() - expected.red()) <= 3 && qAbs(seen.green() - expected.green()) <= 3
                && qAbs(seen.blue() - expected.blue()) <= 3 && seen.alpha() == 255;
        };
        const QColor topStart = frame.pixelColor(origin + QPoint(0, 0));
        // The last pixel lies one before the width and height: on a page 1280 wide it is x = 1279,
        // and 1280 would be outside.
        const QColor bottomEnd = frame.pixelColor(origin + QPoint(login->width() - 1, login->height() - 1));
        QVERIFY2(near(topStart, AppColors::ink), qPrintable(topStart.name(QColor::HexArgb)));
        QVERIFY2(near(bottomEnd, AppColors::inkDeep), qPrintable(bottomEnd.name(QColor::HexArgb)));
        // The other two corners lie part way along the gradient, so no exact colour is expected:
        // they must be opaque, dark (lightness below 60 of 255) and not the page background.
        for (const QPoint corner : {QPoint(login->width() - 1, 0), QPoint(0, login->height() - 1)}) {
            const QColor seen = frame.pixelColor(origin + corner);
            QVERIFY2(seen.alpha() == 255 && seen != AppColors::pageBackground, qPrintable(seen.name(QColor::HexArgb)));
            QVERIFY2(seen.lightness() < 60, qPrintable(seen.name(QColor::HexArgb)));
        }
    }

    void successReplacesTheLoginPage()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        QTest::keyClicks(login->emailField()->lineEdit(), m_backend->backend().demoEmail());
        QTest::keyClicks(login->passwordField()->lineEdit(), m_backend->backend().demoPassword());
        // Becomes null when the page is deleted, which the plain login pointer would not show.
        QPointer<LoginView> guard(login);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        Navigator *navigator = m_root->app()->navigator();
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView *>(navigator->top()), 5000);
        // A depth of 1 means the dashboard took the login page's place; had it been pushed on top,
        // the depth would be 2.
        QCOMPARE(navigator->depth(), 1);
        // The old page may outlive the switch for a moment, so its deletion is waited for.
        QTRY_VERIFY(guard.isNull());
    }

    // The sign-in begins on one login page and its answer arrives when another is showing. It must
    // still lead to the dashboard, and replace the new page instead of stacking on it.
    void successAfterARestartReplacesTheNewLoginPage()
    {
        LoginView *login = openLogin(1280);
        QVERIFY(login);
        Fault slow;
        slow.delayMs = 300;
        m_backend->backend().script("POST", QStringLiteral("/api/login"), slow);
        QTest::keyClicks(login->emailField()->lineEdit(), m_backend->backend().demoEmail());
        QTest::keyClicks(login->passwordField()->lineEdit(), m_backend->backend().demoPassword());
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        m_root->restart();  // a new login page while the sign-in is on its way
        // Waits until the second page is in place before the answer is looked for. The login
        // pointer belongs to the earlier page, so everything from here on goes through m_root.
        QTRY_COMPARE(m_root->firstScreen()->objectName(), QStringLiteral("login_1"));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView *>(m_root->app()->navigator()->top()), 5000);
        QCOMPARE(m_root->app()->navigator()->depth(), 1);
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_login_view.moc"
