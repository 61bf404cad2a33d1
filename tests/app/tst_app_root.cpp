/*
 * Starts the application root in a real window and checks which first screen it chooses, what
 * Ctrl+R rebuilds and what it keeps, how the design size follows the window, and in what order the
 * services are registered. A test puts a token and preferences into storage first, then opens the
 * window, because start-up reads them, and waits until firstScreen() is no longer null. Object
 * names carry the outcome: "dash_1" is the dashboard after one restart. The storage belongs to an
 * environment renewed for each data row, while `sl`, `navigatorKey` and ScreenScale are reached as
 * globals.
 */
#include "app/app_root.h"
#include "app/zerbano_app.h"
#include "core/di/service_locator.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "features/auth/presentation/bloc/auth_bloc.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/navigator_key.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"
#include "support/backend_fixture.h"
#include "support/app_fixture.h"

#include <QCoro/QCoroTask>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Lets a JSON value travel in a QVariant, which the data columns and QFETCH below need.
Q_DECLARE_METATYPE(nlohmann::json)

class TestAppRoot : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> m_env;

    // The caller owns the window and gets the root through the reference. Keep the window in a
    // local for the whole test, even where it is not used again: `root` is a plain pointer and
    // does not keep anything alive.
    std::unique_ptr<QMainWindow> makeWindow(AppRoot *&root, int width = 1280, int height = 800)
    {
        return openAppWindow(root, width, height);
    }

private Q_SLOTS:
    // Runs before each data row too, so a token stored for one row is gone in the next.
    void init() { m_env = std::make_unique<AppTestEnvironment>(); }
    // Without this reset, init() would build the new environment while the old one still existed,
    // since make_unique finishes before the assignment drops the old object.
    void cleanup() { m_env.reset(); }

    // Keeps from the fixed list only the names that are registered and compares that with the real
    // order. An unlisted name, a name registered twice or two names swapped makes the lists
    // differ; a missing name does not, so the loop at the end asks for seven of them outright.
    void registryOrder()
    {
        // the client first, then the repositories in their fixed order (those built so far)
        const QStringList fixed = {"DioClient", "AuthRepository", "CategoriesRepository", "CustomersRepository",
                                   "DashboardRepository", "ExpensesRepository", "InvoicesRepository",
                                   "PaymentsRepository", "ProductsRepository", "ReportsRepository",
                                   "ProfileRepository", "TrashRepository", "SuppliersRepository"};
        const QStringList order = sl.registrationOrder();
        QStringList expected;
        for (const QString &name : fixed) {
            if (order.contains(name))
                expected << name;
        }
        QCOMPARE(order, expected);
        for (const char *name : {"DioClient", "AuthRepository", "CategoriesRepository", "DashboardRepository", "ProductsRepository", "ProfileRepository", "TrashRepository"})
            QVERIFY2(order.contains(QString::fromLatin1(name)), name);
    }

    void firstScreen_data()
    {
        QTest::addColumn<QString>("token");          // "<none>" for no token
        QTest::addColumn<nlohmann::json>("isActive"); // null for nothing stored
        QTest::addColumn<QString>("expectedKey");

        // A marker is needed because an empty token is a case of its own, in the last row.
        const QString none = QStringLiteral("<none>");
        QTest::newRow("no token") << none << nlohmann::json() << "login_0";
        QTest::newRow("no token, active") << none << nlohmann::json(true) << "login_0";
        QTest::newRow("token, flag missing") << "tok" << nlohmann::json() << "dash_0";
        QTest::newRow("token, true") << "tok" << nlohmann::json(true) << "dash_0";
        QTest::newRow("token, 1") << "tok" << nlohmann::json(1) << "dash_0";
        QTest::newRow("token, text true") << "tok" << nlohmann::json("true") << "dash_0";
        QTest::newRow("token, false") << "tok" << nlohmann::json(false) << "login_0";
        QTest::newRow("token, text false") << "tok" << nlohmann::json("false") << "login_0";
        // With a token, only the boolean false and the text "false" lead to the login screen. The
        // number 0 does not, so a plain truth test of the flag would break this row.
        QTest::newRow("token, 0 counts as active") << "tok" << nlohmann::json(0) << "dash_0";
        QTest::newRow("empty token, true") << "" << nlohmann::json(true) << "dash_0";
    }

    void firstScreen()
    {
        QFETCH(QString, token);
        QFETCH(nlohmann::json, isActive);
        QFETCH(QString, expectedKey);

        // Storage is filled before the window opens, since the first screen is chosen from it
        // during start-up.
        if (token != QStringLiteral("<none>"))
            m_env->secure()->values.insert(QStringLiteral("secure_token"), token);
        // A null flag leaves the key unwritten, which is how the "flag missing" row differs from a
        // stored false. waitFor() finishes the write before the window is made.
        if (!isActive.is_null())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), isActive)));

        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        QTRY_VERIFY(root->firstScreen());
        QCOMPARE(root->firstScreen()->objectName(), expectedKey);
        // The object name is only a label, so the type of the screen is checked as well.
        if (expectedKey.startsWith(QLatin1String("login")))
            QVERIFY(qobject_cast<LoginView *>(root->firstScreen()));
        else
            QVERIFY(qobject_cast<DashboardView *>(root->firstScreen()));
        // The global key must point to the navigator of the app now shown, or code that navigates
        // through the key would act on another one.
        QCOMPARE(navigatorKey.data(), root->app()->navigator());

    }

    void ctrlRRestartsBelowTheRootStateHolders()
    {
        BackendFixture backend;
        Fault refused;
        refused.status = 422;
        refused.body = R"({"message":"The provided credentials are incorrect."})";
        // Scripted before the sign-in is sent, so that the request is refused with 422 and the
        // bloc ends in a failure state.
        backend->script("POST", QStringLiteral("/api/login"), refused);
        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        QTRY_VERIFY(root->firstScreen());
        QCOMPARE(root->firstScreen()->objectName(), QStringLiteral("login_0"));

        // The root's state holder, in some state of its own.
        AuthBloc *bloc = findBloc<AuthBloc>(root->firstScreen());
        QVERIFY(bloc);
        // The bloc found from the screen and the one the root holds must be the same object; the
        // check after the restarts rests on this.
        QCOMPARE(bloc, &root->authBloc());
        bloc->add(LoginSubmitted{QStringLiteral("x@y.z"), QStringLiteral("pw")});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<AuthFailure>(bloc->state()), 10000);
        // A copy, taken in a state that differs from the starting one. A bloc made anew by the
        // restart would not match it.
        const AuthState before = bloc->state();

        // The QPointers turn null when their objects are destroyed, which is how the test later
        // sees that the old page and the old app are gone.
        QPointer<QWidget> pushed = new QWidget;
        root->app()->navigator()->push(pushed);
        QPointer<ZerbanoApp> firstApp = root->app();

        // Three presses with no wait between them: each has to count, so the names go from
        // "login_0" to "login_3" and the counter to 3.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(root->firstScreen()->objectName(), QStringLiteral("login_3"));
        QCOMPARE(root->restartCounter(), 3);
        QCOMPARE(root->app()->objectName(), QStringLiteral("app_3"));
        // Waited for, because the old tree may be deleted a little after the new screen appears.
        QTRY_VERIFY(pushed.isNull());
        QTRY_VERIFY(firstApp.isNull());
        // Only the first screen is on the new navigator; the page pushed before the restart is not
        // carried over.
        QCOMPARE(root->app()->navigator()->depth(), 1);
        QCOMPARE(findBloc<AuthBloc>(root->firstScreen()), bloc);
        QCOMPARE(bloc->state(), before);

        // Shift, Alt or Meta make it another shortcut.
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        // Nothing is expected to change, so there is no condition to wait for. The short pause
        // gives an unwanted restart time to show before the counter is read.
        QTest::qWait(20);
        QCOMPARE(root->restartCounter(), 3);
    }

    void restartChoosesTheFirstScreenAgain()
    {
        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        QTRY_VERIFY(root->firstScreen());
        QCOMPARE(root->firstScreen()->objectName(), QStringLiteral("login_0"));
        // Stored after the first choice was made, so only a new reading can find it. No active
        // flag is stored, which counts as active, hence "dash_1".
        QCoro::waitFor(SecureStorageHelper::saveToken(QStringLiteral("tok")));
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(root->firstScreen()->objectName(), QStringLiteral("dash_1"));
    }

    // A keyring unlocked a moment late: Ctrl+R reads it again and opens signed in.
    void ctrlRReadsAKeyringThatFailedBefore()
    {
        // The token is there from the start; only the failing read makes the first screen the
        // login.
        m_env->secure()->values.insert(QStringLiteral("secure_token"), QStringLiteral("tok"));
        m_env->secure()->failReads = true;
        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        QTRY_VERIFY(root->firstScreen());
        QCOMPARE(root->firstScreen()->objectName(), QStringLiteral("login_0"));
        m_env->secure()->failReads = false;
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(root->firstScreen()->objectName(), QStringLiteral("dash_1"));
    }

    // While the keyring is slow to answer, the login screen is made behind the spinner when the
    // preferences name no signed-in user; the reading then shows it, or drops it for the shell.
    void theLoginScreenIsMadeWhileTheKeyringAnswers_data()
    {
        QTest::addColumn<QString>("userName");        // empty: none stored
        QTest::addColumn<nlohmann::json>("isActive"); // null: nothing stored
        QTest::addColumn<bool>("token");
        QTest::addColumn<bool>("made");
        QTest::addColumn<QString>("expectedKey");

        // `made` follows the preferences alone: a stored user with a true flag gives false, the
        // other rows give true. `expectedKey` follows the token and the flag. The two can
        // therefore disagree: a token with no preferences makes a login screen that is then
        // dropped, and a user whose token is gone gets one only after the reading.
        QTest::newRow("nothing stored, no token") << QString() << nlohmann::json() << false << true << "login_0";
        QTest::newRow("nothing stored, a token") << QString() << nlohmann::json() << true << true << "dash_0";
        QTest::newRow("signed in") << "Owner" << nlohmann::json(true) << true << false << "dash_0";
        QTest::newRow("a user, the token gone") << "Owner" << nlohmann::json(true) << false << false << "login_0";
        QTest::newRow("a user, switched off") << "Owner" << nlohmann::json(false) << true << true << "login_0";
    }

    void theLoginScreenIsMadeWhileTheKeyringAnswers()
    {
        QFETCH(QString, userName);
        QFETCH(nlohmann::json, isActive);
        QFETCH(bool, token);
        QFETCH(bool, made);
        QFETCH(QString, expectedKey);

        if (!userName.isEmpty())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), userName.toStdString())));
        if (!isActive.is_null())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), isActive)));
        if (token)
            m_env->secure()->values.insert(QStringLiteral("secure_token"), QStringLiteral("tok"));
        // Set before the window opens; otherwise the reading could end before the spinner and the
        // early login screen are looked at.
        m_env->secure()->holdReads = true;

        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        auto *spinner = root->findChild<QWidget *>(QStringLiteral("startup_spinner"));
        QVERIFY(spinner);
        QPointer<LoginView> early;
        if (made) {
            // The assignment is repeated on each poll until a login screen exists. The inner
            // parentheses mark it as meant, not a comparison.
            QTRY_VERIFY((early = root->findChild<LoginView *>()));
        } else {
            // Absence cannot be waited for, so the event loop runs for 100 ms and the search must
            // still find nothing.
            QTest::qWait(100);
            QVERIFY(!root->findChild<LoginView *>());
        }
        // nothing of it shows, and it is no first screen yet
        QVERIFY(spinner->isVisible());
        // `early` stays null in the rows where no login screen is made ahead.
        QVERIFY(!early || !early->isVisible());
        QVERIFY(!root->firstScreen());
        QVERIFY(!root->findChild<DashboardView *>());

        m_env->secure()->holdReads = false;
        QTRY_VERIFY(root->firstScreen());
        QCOMPARE(root->firstScreen()->objectName(), expectedKey);
        QVERIFY(!spinner->isVisible());
        QVERIFY(root->firstScreen()->isVisible());
        QCOMPARE(navigatorKey.data(), root->app()->navigator());
        if (expectedKey.startsWith(QLatin1String("login"))) {
            // The screen made behind the spinner must be the very one shown, and the count below
            // rules out a second beside it.
            if (made)
                QCOMPARE(root->firstScreen(), early.data());
            QCOMPARE(root->findChildren<LoginView *>().size(), 1);
        } else {
            QVERIFY(qobject_cast<DashboardView *>(root->firstScreen()));
            // The unused login screen must be destroyed, not just hidden. Where none was made the
            // pointer is null already and this passes at once.
            QTRY_VERIFY(early.isNull());
        }
        // a restart makes its screen anew, as before
        QPointer<QWidget> first = root->firstScreen();
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        // Swaps the last character for the new restart count: "login_0" becomes "login_1".
        QTRY_COMPARE(root->firstScreen()->objectName(), expectedKey.chopped(1) + QLatin1Char('1'));
        QTRY_VERIFY(first.isNull());
    }

    // The start-up spinner has no shortcuts: Ctrl+R there changes nothing.
    void ctrlRDuringTheSpinnerDoesNothing()
    {
        m_env->secure()->holdReads = true;  // the first reading waits on the keyring
        AppRoot *root = nullptr;
        auto window = makeWindow(root);
        auto *spinner = root->findChild<QWidget *>(QStringLiteral("startup_spinner"));
        QVERIFY(spinner);
        QVERIFY(spinner->isVisible());
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        // Sent to the root as well as to the window, so the result does not hang on which of the
        // two would take the key.
        QTest::keyClick(root, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(root->restartCounter(), 0);
        QVERIFY(!root->firstScreen());
        m_env->secure()->holdReads = false;
        QTRY_VERIFY(root->firstScreen());
        // Still "login_0" and not "login_1": the two presses were not kept and carried out once
        // the screen came.
        QCOMPARE(root->firstScreen()->objectName(), QStringLiteral("login_0"));
        QVERIFY(!spinner->isVisible());
        // Once a screen stands, Ctrl+R restarts as before.
        QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(root->firstScreen()->objectName(), QStringLiteral("login_1"));
    }

    void designSizeFollowsTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("designWidth");
        QTest::addColumn<double>("designHeight");
        // Here both directions have the same ratio of window to design size, 1280 / 1216 and 800 /
        // 760, about 1.05. In the row below they differ: 960 / 667.5 is about 1.44, while 700 /
        // 756 is about 0.93, a design taller than the window.
        QTest::newRow("1280x800") << 1280 << 800 << 1216.0 << 760.0;
        QTest::newRow("960x700") << 960 << 700 << 667.5 << 756.0;
    }

    void designSizeFollowsTheWindow()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(double, designWidth);
        QFETCH(double, designHeight);
        AppRoot *root = nullptr;
        auto window = makeWindow(root, width, height);
        QTRY_VERIFY(root->app());
        // The scale is shared by the whole process and may still hold the size of the row before,
        // so the new window size is awaited before the design size is read.
        QTRY_COMPARE(ScreenScale::instance().windowSize(), QSizeF(width, height));
        QCOMPARE(ScreenScale::instance().designSize().width(), designWidth);
        QCOMPARE(ScreenScale::instance().designSize().height(), designHeight);
    }

    // Whatever repositories are registered come in the fixed order; the accounts' three are there.
    void repositoriesKeepTheirFixedOrder()
    {
        const QStringList fixed{"AuthRepository", "CategoriesRepository", "CustomersRepository",
                                "DashboardRepository", "ExpensesRepository", "InvoicesRepository",
                                "PaymentsRepository", "ProductsRepository", "ReportsRepository",
                                "ProfileRepository", "TrashRepository", "SuppliersRepository"};
        QStringList registered = sl.registrationOrder();
        // Takes the first entry to be the client, so at least one registration must exist. If a
        // repository came first, the client would stay in the list and fail the next check by
        // name.
        registered.removeFirst();  // the client
        for (const QString &name : registered)
            QVERIFY2(fixed.contains(name), qPrintable(name));
        QStringList expected = fixed;
        // Leaves the registered names in their fixed order, so the comparison fails on a wrong
        // order or a double entry but accepts a repository that is not registered.
        expected.removeIf([&registered](const QString &name) { return !registered.contains(name); });
        QCOMPARE(registered, expected);
        for (const char *name : {"CustomersRepository", "PaymentsRepository", "SuppliersRepository"})
            QVERIFY(registered.contains(QString::fromLatin1(name)));
    }
};

// Makes the QApplication that the windows and key presses above need, then runs the slots.
QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
