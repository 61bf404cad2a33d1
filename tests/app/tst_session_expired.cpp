// The road of a 401 through the real screens: the root, the dashboard, the session dialog of the
// navigator bridge (as start-up registers it) and a new login screen, against the test back end.
#include "app/app_root.h"
#include "app/navigator_bridge.h"
#include "app/session_expired_dialog.h"
#include "app/zerbano_app.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/app_navigator.h"
#include "core/utils/cache_helper.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/auth/presentation/widgets/auth_input_field.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/navigation/navigator.h"
#include "support/api_call.h"
#include "support/app_fixture.h"
#include "support/backend_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

class TestSessionExpired : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> m_env;
    std::unique_ptr<BackendFixture> m_backend;
    std::unique_ptr<NavigatorBridge> m_bridge;
    std::unique_ptr<QMainWindow> m_window;
    AppRoot *m_root = nullptr;
    QList<QPointer<QDialog>> m_dialogs;

    Navigator *navigator() const { return m_root->app()->navigator(); }

    QDialog *waitForDialog()
    {
        if (!QTest::qWaitFor([this] { return !m_dialogs.isEmpty() && m_dialogs.last() && m_dialogs.last()->isVisible(); },
                             15000))
            return nullptr;
        return m_dialogs.last();
    }

    void signInOnTheLoginScreen(const QString &password)
    {
        auto *login = qobject_cast<LoginView *>(navigator()->top());
        QVERIFY(login);
        login->emailField()->lineEdit()->setText(m_backend->backend().demoEmail());
        login->passwordField()->lineEdit()->setText(password);
        QTest::mouseClick(login->loginButton(), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<AppTestEnvironment>();
        m_backend = std::make_unique<BackendFixture>();
        m_bridge = std::make_unique<NavigatorBridge>();  // new LoginView pages, as start-up has it
        connect(m_bridge.get(), &NavigatorBridge::sessionDialogShown, this, [this](QDialog *d) { m_dialogs << d; });
        AppNavigator::setCurrent(m_bridge.get());
        m_dialogs.clear();
    }

    void cleanup()
    {
        AppNavigator::setCurrent(nullptr);
        m_window.reset();
        m_root = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        m_bridge.reset();
        m_backend.reset();
        m_env.reset();
    }

    // Signed in on the login screen, the session ends: the new login screen must stay, although
    // the root's state holder still says the sign-in succeeded, and it must work.
    void afterA401TheNewLoginScreenStays()
    {
        m_window = openAppWindow(m_root);
        QTRY_VERIFY(m_root->firstScreen());
        QTRY_VERIFY(qobject_cast<LoginView *>(navigator()->top()));
        QCoreApplication::processEvents();  // the screen connects to its state holder
        signInOnTheLoginScreen(m_backend->backend().demoPassword());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView *>(navigator()->top()), 10000);
        QVERIFY(std::holds_alternative<AuthSuccess>(m_root->authBloc().state()));

        // Only this request gets the 401: the program's own profile fetch of /api/me must not
        // take it first.
        m_backend->backend().script("GET", QStringLiteral("/api/me"), [] {
            Fault expired;
            expired.status = 401;
            expired.body = R"({"message":"Unauthenticated."})";
            expired.whenQuery = qMakePair(QStringLiteral("probe"), QStringLiteral("expired"));
            return expired;
        }());
        const auto call = startApiCall(
            DioClient::instance().get(ApiEndpoints::me(), {{QStringLiteral("probe"), "expired"}}));
        QDialog *dialog = waitForDialog();
        QVERIFY(dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("session_expired_ok")), Qt::LeftButton);
        QVERIFY(waitForApiCall(*call));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("Unauthenticated."));

        QTRY_VERIFY(qobject_cast<LoginView *>(navigator()->top()) && navigator()->top()->isVisible());
        QPointer<QWidget> login = navigator()->top();
        // A screen that replayed the state it finds would leave for the dashboard as it connects.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QVERIFY(login);
        QCOMPARE(navigator()->top(), login.data());
        QCOMPARE(navigator()->depth(), 1);
        QVERIFY(!CacheHelper::getData(QStringLiteral("shop_id")));
        QVERIFY(!m_env->secure()->values.contains(QStringLiteral("secure_token")));

        // It works: a wrong password is told on it, the right one opens the dashboard.
        signInOnTheLoginScreen(QStringLiteral("wrong"));
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthFailure>(m_root->authBloc().state()), 10000);
        QCOMPARE(navigator()->top(), login.data());
        signInOnTheLoginScreen(m_backend->backend().demoPassword());
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<DashboardView *>(navigator()->top()), 10000);
        QCOMPARE(navigator()->depth(), 1);
    }

    // The title stands a fifth larger than the text, with the application's font in pixels as
    // the theme gives it (a font in pixels has no point size to enlarge).
    void theDialogsTitleIsLarger()
    {
        const QFont before = QApplication::font();
        QFont inPixels = before;
        inPixels.setPixelSize(15);
        QApplication::setFont(inPixels);
        const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
        SessionExpiredDialog dialog;
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("session_expired_title"));
        QLabel *text = nullptr;
        for (QLabel *label : dialog.findChildren<QLabel *>())
            text = label != title ? label : text;
        QVERIFY(title && text);
        QVERIFY(title->font().bold());
        QCOMPARE(QFontInfo(text->font()).pixelSize(), 15);
        QCOMPARE(QFontInfo(title->font()).pixelSize(), 18);
    }

    // The dialog says what happened, has one button, and nothing else closes it.
    void theSessionDialogClosesOnlyByItsButton()
    {
        m_env->secure()->values.insert(QStringLiteral("secure_token"), QString::fromLatin1(m_backend->issueToken()));
        m_window = openAppWindow(m_root);
        QTRY_VERIFY(qobject_cast<DashboardView *>(m_root->firstScreen()));
        auto *page = new QWidget;
        auto *behind = new QPushButton(QStringLiteral("زر خلف النافذة"), page);
        behind->setGeometry(0, 0, 300, 300);
        QSignalSpy behindClicked(behind, &QPushButton::clicked);
        navigator()->push(page);
        const QPoint onBehind = behind->mapTo(m_window.get(), QPoint(20, 20));
        QTRY_VERIFY(behind->isVisible());
        // (through the window system, as a real click comes, so a dialog's modality applies)
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, onBehind);
        QTRY_COMPARE(behindClicked.count(), 1);  // reached while no dialog is open
        behindClicked.clear();

        Fault expired;
        expired.status = 401;
        expired.body = "{}";
        expired.whenQuery = qMakePair(QStringLiteral("probe"), QStringLiteral("expired"));
        m_backend->backend().script("GET", QStringLiteral("/api/me"), expired);
        const auto call = startApiCall(
            DioClient::instance().get(ApiEndpoints::me(), {{QStringLiteral("probe"), "expired"}}));
        const QPointer<QDialog> dialog = waitForDialog();
        QVERIFY(dialog);

        QCOMPARE(dialog->windowTitle(), QStringLiteral("انتهت جلستك"));
        QStringList texts;
        for (QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(QStringLiteral("انتهت جلستك")), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY2(texts.contains(QStringLiteral("انتهت صلاحية الجلسة. سيتم إعادة تسجيل الدخول.")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first()->text(), QStringLiteral("حسناً"));

        // Escape, the window's close and clicks outside it leave it open, and the caller waiting.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog && dialog->isVisible());
        dialog->close();
        QVERIFY(dialog && dialog->isVisible());
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, onBehind);
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(behindClicked.count(), 0);
        QVERIFY(!call->done);
        QVERIFY(m_env->secure()->values.contains(QStringLiteral("secure_token")));

        QTest::mouseClick(buttons.first(), Qt::LeftButton);
        QVERIFY(waitForApiCall(*call));
        QCOMPARE(call->message.value_or(QString()), QStringLiteral("خطأ في السيرفر: 401"));
        QTRY_VERIFY(qobject_cast<LoginView *>(navigator()->top()));
        QCOMPARE(navigator()->depth(), 1);
        QCOMPARE(m_dialogs.size(), 1);
    }
};

QTEST_MAIN(TestSessionExpired)
#include "tst_session_expired.moc"
