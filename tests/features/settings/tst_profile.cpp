// The user's profile: the application-wide state holder against the test back end (the state
// sequences of a fetch and an update, the reply shapes, the mirror in the preferences store) and
// the basic-information screen on the real root.
#include "app/app_root.h"
#include "core/network/dio_client.h"
#include "core/utils/cache_helper.h"
#include "core/widgets/app_primary_button.h"
#include "features/settings/data/repositories/profile_repository.h"
#include "features/settings/presentation/bloc/profile_bloc.h"
#include "features/settings/presentation/views/basic_info_view.h"
#include "kit/navigation/navigator.h"
#include "support/shell_fixture.h"

#include <QCoro/QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using json = nlohmann::json;

// Makes json usable as a QTest column type: addColumn<json>() and QFETCH carry cells through
// QVariant, which needs the type declared. The declaration has to stand at global scope and before
// the first use.
Q_DECLARE_METATYPE(json)
Q_DECLARE_METATYPE(QList<ProfileState>)

namespace {

// The tests compare these texts letter for letter with the message inside a state or a
// notification, so a change of wording in the application has to be made here as well.
const QString kLoadFailed = QStringLiteral("فشل تحميل بيانات المستخدم");
const QString kUpdateFailed = QStringLiteral("فشل تحديث البيانات، يرجى المحاولة لاحقاً");
const QString kSaved = QStringLiteral("تم حفظ التعديلات بنجاح");

// Builds a scripted answer from a status and a JSON body, leaving the remaining Fault members at
// their defaults. The body goes out as UTF-8 text, which keeps Arabic names intact.
Fault replyWith(int status, const json &body)
{
    Fault fault;
    fault.status = status;
    fault.body = QByteArray::fromStdString(body.dump());
    return fault;
}

// Turns a state into text so that a failed comparison prints what differs, e.g. ProfileError{"x"}
// becomes "Error x". A loaded user is dumped with its keys sorted, so two equal users give the
// same text whatever order their fields were written in.
QString describe(const ProfileState &state)
{
    // The explicit return type gives std::visit one result type across the alternatives. The last
    // branch takes whatever is not named above it, so a new state with a message member would be
    // described as "Success" until it gets its own branch.
    return std::visit([](const auto &s) -> QString {
        using S = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<S, ProfileInitial>)
            return QStringLiteral("Initial");
        else if constexpr (std::is_same_v<S, ProfileLoading>)
            return QStringLiteral("Loading");
        else if constexpr (std::is_same_v<S, ProfileLoaded>)
            return QStringLiteral("Loaded ") + QString::fromStdString(s.user.dump());
        else if constexpr (std::is_same_v<S, ProfileError>)
            return QStringLiteral("Error ") + s.message;
        else
            return QStringLiteral("Success ") + s.message;
    }, state);
}

// Types `text` into the field as key presses (QTest::keyClicks takes Latin-1 only).
void typeText(QWidget *field, const QString &text)
{
    // The key code is left unknown because the field inserts the event's text, not its key.
    // sendEvent delivers at once, so the text is complete when the loop ends. Unlike setText, this
    // counts as editing by the user.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
}

// Keeps order and length, so comparing two results checks the exact sequence: a missing, extra or
// swapped state fails.
QStringList describeAll(const QList<ProfileState> &states)
{
    QStringList out;
    for (const auto &s : states)
        out << describe(s);
    return out;
}

} // namespace

// Two groups of tests share one fixture per test. The sequence tests drive m_bloc, built here
// directly on a repository, and read m_published; the screen tests open the application and use
// the root's own profile bloc, a different object. Both groups reach the same test back end and
// the same CacheHelper store.
class TestProfile : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellFixture> m_app;
    // Declared before m_bloc, so the bloc built on it is destroyed first even without cleanup().
    std::unique_ptr<ProfileRepository> m_repository;
    std::unique_ptr<ProfileBloc> m_bloc;
    // The state after each stateChanged signal, oldest first. The state the bloc starts in is not
    // in it, because recording begins after construction.
    QList<ProfileState> m_published;

    // The reference belongs to the current fixture and ends with m_app.
    TestBackend &backend() { return m_app->backend(); }
    // Asks the back end anew on each call, so after an accepted update it returns the changed
    // user. Take a copy first if the old values are needed.
    json demoUser() { return backend().shop().userJson(); }

    // Expects that no bloc exists yet, as init() and cleanup() ensure: on a second call the old
    // repository would be destroyed while the old bloc still stood on it.
    void makeBloc()
    {
        m_repository = std::make_unique<ProfileRepository>(DioClient::instance());
        m_bloc = std::make_unique<ProfileBloc>(*m_repository);
        m_published.clear();
        // The signal is used only as a trigger; the lambda reads the state while the signal is
        // being delivered, so intermediate states such as Loading are caught too.
        connect(m_bloc.get(), &BlocBase::stateChanged, this, [this] { m_published.append(m_bloc->state()); });
    }

    void waitForRequests(const QString &path, int count)
    {
        // Waits for exactly this count, so an overshoot fails as well once the time is up. A
        // failure returns from this helper only; the calling test runs on and ends as failed.
        QTRY_COMPARE_WITH_TIMEOUT(backend().requestCount(path), count, 15000);
    }

private Q_SLOTS:
    // The fixture comes first, so the bloc and its first requests already find the test
    // environment in place.
    void init()
    {
        m_app = std::make_unique<ShellFixture>();
        makeBloc();
    }

    // Takes things down in the reverse order of their making: the bloc before its repository, and
    // the fixture with the back end last.
    void cleanup()
    {
        m_bloc.reset();
        m_repository.reset();
        m_app.reset();
    }

    void fetchSequence_data()
    {
        QTest::addColumn<QString>("storedName");   // empty: none stored
        QTest::addColumn<int>("status");           // 0: the demo back end answers
        QTest::addColumn<json>("body");
        QTest::addColumn<QStringList>("expected"); // "stored", "backend", "error"

        // A null body for the rows with status 0, where no reply is scripted and the body is never
        // looked at.
        const json none;
        // Shows the longest path: Loading, then the stored name and phone at once, then the user
        // from the back end.
        QTest::newRow("stored name, request succeeds") << "سامر" << 0 << none << QStringList{"Loading", "stored", "backend"};
        QTest::newRow("stored name, request fails") << "سامر" << 500 << json{{"message", "boom"}}
                                                    << QStringList{"Loading", "stored"};
        QTest::newRow("no stored name, request succeeds") << "" << 0 << none << QStringList{"Loading", "backend"};
        QTest::newRow("no stored name, request fails") << "" << 500 << json{{"message", "boom"}}
                                                       << QStringList{"Loading", "error"};
        // A reply with status 200 but the wrong shape counts like a failed request. With a stored
        // name the stored profile simply stays and no error follows.
        QTest::newRow("stored name, reply is a list") << "سامر" << 200 << json::array({1}) << QStringList{"Loading", "stored"};
        // Here the envelope is right but the user is the number 5. Without a stored name there is
        // nothing to fall back on, so the error is published.
        QTest::newRow("no stored name, user is no map") << "" << 200 << json{{"data", {{"user", 5}}}}
                                                        << QStringList{"Loading", "error"};
    }

    void fetchSequence()
    {
        QFETCH(QString, storedName);
        QFETCH(int, status);
        QFETCH(json, body);
        QFETCH(QStringList, expected);

        // waitFor runs the event loop until the save has finished, so the store is complete before
        // the fetch reads it. The phone is stored in each row, the name may be empty: the rows
        // marked as having no stored name thus show that a phone alone does not make a stored
        // profile.
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), storedName.toStdString())));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_phone"), "0911111111")));
        if (status)
            backend().script("GET", QStringLiteral("/api/me"), replyWith(status, body));
        m_bloc->add(FetchUserProfile{});
        waitForRequests(QStringLiteral("/api/me"), 1);
        // The state check alone would pass too early, on the initial state or on the stored
        // profile. The size is tested with >= so that a surplus state does not end in a timeout
        // but shows up in the list comparison below.
        QTRY_VERIFY_WITH_TIMEOUT(!std::holds_alternative<ProfileLoading>(m_bloc->state()) && m_published.size() >= expected.size(), 15000);
        QTest::qWait(50);  // nothing further may follow

        // Translates the step names into real states. "backend" is resolved here, after the fetch,
        // against the user the back end holds now.
        QList<ProfileState> want;
        for (const QString &step : expected) {
            if (step == QLatin1String("Loading"))
                want << ProfileLoading{};
            else if (step == QLatin1String("stored"))
                want << ProfileLoaded{{{"name", storedName.toStdString()}, {"phone", "0911111111"}}};
            else if (step == QLatin1String("backend"))
                want << ProfileLoaded{demoUser()};
            else
                want << ProfileError{kLoadFailed};
        }
        // Compares descriptions instead of states, so that a failure prints readable text.
        QCOMPARE(describeAll(m_published), describeAll(want));
        if (expected.last() == QLatin1String("backend")) {
            // the mirror follows the back end
            QCOMPARE(CacheHelper::getData(QStringLiteral("user_name")).value_or(json()), demoUser()["name"]);
            QCOMPARE(CacheHelper::getData(QStringLiteral("user_phone")).value_or(json()), demoUser()["phone"]);
        }
    }

    // The same user in five wrappings, each of which has to lead to the same loaded profile.
    void replyShapes_data()
    {
        QTest::addColumn<json>("body");
        // The id marks this user as the scripted one, and the nested shop shows that fields beyond
        // name and phone come through unchanged.
        const json user = {{"id", 7}, {"name", "ريم"}, {"phone", "0944"}, {"shop", {{"id", 1}}}};
        QTest::newRow("data, user") << json{{"data", {{"user", user}}}};
        QTest::newRow("user") << json{{"user", user}};
        QTest::newRow("data") << json{{"data", user}};
        QTest::newRow("bare user") << user;
        // A "data" key that is present but null must not hide the "user" beside it.
        QTest::newRow("data null, user") << json{{"data", nullptr}, {"user", user}};
    }

    void replyShapes()
    {
        QFETCH(json, body);
        backend().script("GET", QStringLiteral("/api/me"), replyWith(200, body));
        m_bloc->add(FetchUserProfile{});
        // A stored profile may be published first; it has no id, so value() yields 0 and the wait
        // goes on until the reply's 7 arrives. The type is tested first because std::get throws on
        // another alternative.
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ProfileLoaded>(m_bloc->state())
                                     && std::get<ProfileLoaded>(m_bloc->state()).user.value("id", 0) == 7, 15000);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(std::get<ProfileLoaded>(m_bloc->state()).user["shop"], (json{{"id", 1}}));
        QCOMPARE(CacheHelper::getData(QStringLiteral("user_name")).value_or(json()), json("ريم"));
    }

    void aUserWithoutNameLeavesNoStoredProfile()
    {
        // The reply has a phone but no name, and the user sits directly under "data".
        backend().script("GET", QStringLiteral("/api/me"), replyWith(200, {{"data", {{"phone", "0955"}}}}));
        m_bloc->add(FetchUserProfile{});
        // The name is expected as an empty string, not as a missing key, which would read as null
        // here.
        QTRY_COMPARE_WITH_TIMEOUT(CacheHelper::getData(QStringLiteral("user_name")).value_or(json()), json(""), 15000);
        QCOMPARE(CacheHelper::getData(QStringLiteral("user_phone")).value_or(json()), json("0955"));
        // the next fetch has no stored profile to show, so its failure is an error
        m_published.clear();
        backend().script("GET", QStringLiteral("/api/me"), replyWith(500, {{"message", "boom"}}));
        m_bloc->add(FetchUserProfile{});
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ProfileError>(m_bloc->state()), 15000);
        // Exactly Loading and the error: the phone left in the store did not bring up a stored
        // profile in between.
        QCOMPARE(m_published.size(), 2);
    }

    void updateSequence_data()
    {
        QTest::addColumn<int>("status");  // 0: the back end accepts
        QTest::addColumn<QString>("phone");
        QTest::newRow("saved") << 0 << "0912345678";
        QTest::newRow("saved with an empty phone") << 0 << "";
        QTest::newRow("refused") << 422 << "0912345678";
        QTest::newRow("server error") << 500 << "0912345678";
    }

    void updateSequence()
    {
        QFETCH(int, status);
        QFETCH(QString, phone);
        // Null if no name is stored. A refused update has to leave whatever was there, including
        // nothing.
        const json before = CacheHelper::getData(QStringLiteral("user_name")).value_or(json());
        if (status)
            backend().script("POST", QStringLiteral("/api/profile/update"), replyWith(status, {{"message", "no"}}));
        m_bloc->add(UpdateUserProfile{QStringLiteral("خالد"), phone});

        // Looks the request up again on each poll, since it is sent some time after the event was
        // added.
        const auto sent = [this] { return backend().lastRequestTo(QStringLiteral("/api/profile/update")); };
        QTRY_VERIFY_WITH_TIMEOUT(sent().has_value(), 15000);
        // The placeholder tells a field that was left out from one sent empty: clearing the phone
        // has to send "" so that the back end learns of it.
        QCOMPARE(sent()->field(QStringLiteral("phone")).value_or(QStringLiteral("<missing>")), phone);
        if (status) {
            // The refusal path ends here with two states and an untouched store; what follows
            // holds for accepted updates only.
            QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ProfileError>(m_bloc->state()), 15000);
            QCOMPARE(describeAll(m_published), describeAll({ProfileLoading{}, ProfileError{kUpdateFailed}}));
            QCOMPARE(CacheHelper::getData(QStringLiteral("user_name")).value_or(json()), before);
            return;
        }
        // The update writes the new name and phone to the store, so the fetch after it first shows
        // a profile of just these two fields.
        const json stored = {{"name", "خالد"}, {"phone", phone.toStdString()}};
        // Two states come from the update, Loading and success, and three from the fetch the bloc
        // starts by itself: Loading, the stored profile and the back end's user.
        QTRY_COMPARE_WITH_TIMEOUT(m_published.size(), 5, 15000);
        QCOMPARE(describeAll(m_published),
                 describeAll({ProfileLoading{}, ProfileActionSuccess{kSaved}, ProfileLoading{}, ProfileLoaded{stored},
                              ProfileLoaded{demoUser()}}));
        QCOMPARE(demoUser()["name"], json("خالد"));
        QCOMPARE(demoUser()["phone"], json(phone.toStdString()));
        QCOMPARE(CacheHelper::getData(QStringLiteral("user_phone")).value_or(json()), json(phone.toStdString()));
    }

    // ---- the basic-information screen --------------------------------------------------------

    BasicInfoView *openBasicInfo()
    {
        // Returns null if the shell did not come up or another page appeared, so each caller
        // checks the result before using it.
        m_app->open();
        if (!m_app->shell())
            return nullptr;
        // Pushes the page directly, which keeps these tests independent of the settings tiles.
        m_app->navigator()->push(new BasicInfoView);
        return qobject_cast<BasicInfoView *>(m_app->waitForPage(QStringLiteral("basic_info")));
    }

    void basicInfoShowsTheStoredAccount_data()
    {
        QTest::addColumn<json>("shopName");  // null: none stored
        QTest::addColumn<json>("isActive");
        QTest::addColumn<QString>("expectedShop");
        QTest::addColumn<QString>("expectedStatus");
        const QString active = QStringLiteral("نشط ويعمل");
        const QString disabled = QStringLiteral("معطل من قبل الإدارة");
        QTest::newRow("stored") << json("ماركت النور") << json(true) << "ماركت النور" << active;
        // With nothing stored the shop name shows a placeholder, while the status still counts as
        // active.
        QTest::newRow("nothing stored") << json() << json() << "غير محدد" << active;
        QTest::newRow("suspended") << json("x") << json(false) << "x" << disabled;
        // The flag may be stored as text; "false" has to act like the boolean and not like a
        // non-empty, true value.
        QTest::newRow("suspended as text") << json("x") << json("false") << "x" << disabled;
    }

    void basicInfoShowsTheStoredAccount()
    {
        QFETCH(json, shopName);
        QFETCH(json, isActive);
        QFETCH(QString, expectedShop);
        QFETCH(QString, expectedStatus);
        BasicInfoView *view = openBasicInfo();
        QVERIFY(view);
        // Emptied after the page is open, so that values the fixture or the start of the
        // application stored cannot pass for the row's own.
        QVERIFY(QCoro::waitFor(CacheHelper::clearAll()));
        if (!shopName.is_null())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("shop_name"), shopName)));
        if (!isActive.is_null())
            QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("is_active"), isActive)));
        // every state of the profile draws the screen again, reading the store anew
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ProfileLoaded>(m_app->root()->profileBloc().state()), 15000);
        m_app->root()->profileBloc().add(FetchUserProfile{});
        auto *shop = view->findChild<QLabel *>(QStringLiteral("basic_info_shop_name"));
        auto *status = view->findChild<QLabel *>(QStringLiteral("basic_info_status_text"));
        // Only the shop name is waited for. The status is read right after it, which relies on one
        // redraw setting both labels.
        QTRY_COMPARE_WITH_TIMEOUT(shop->text(), expectedShop, 15000);
        QCOMPARE(status->text(), expectedStatus);
    }

    void savingANameReachesTheBackEndAndTheGreeting()
    {
        BasicInfoView *view = openBasicInfo();
        QVERIFY(view);
        QCOMPARE(view->nameField()->text(), demoUser()["name"].get<std::string>().c_str());
        view->nameField()->clear();
        // The spaces around the name test the trimming: the back end has to receive the name
        // without them.
        typeText(view->nameField(), QStringLiteral("  محل الأمل  "));
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(demoUser()["name"], json("محل الأمل"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->window()->findChild<QWidget *>(QStringLiteral("appNotification")), 15000);
        auto *message = m_app->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"));
        QCOMPARE(message->text(), kSaved);
        // back on the shell, the greeting carries the new name
        m_app->navigator()->pop();
        QWidget *home = m_app->waitForScreen(QStringLiteral("home_content"));
        QVERIFY(home);
        // Finds the label again on each poll, so a header rebuilt in the meantime leaves no stale
        // pointer; while there is none, the empty text does not match.
        const auto greeting = [home] {
            auto *name = home->findChild<QLabel *>(QStringLiteral("home_header_name"));
            return name ? name->text() : QString();
        };
        // Only the start is compared, as the label may carry more than the name.
        QTRY_VERIFY_WITH_TIMEOUT(greeting().startsWith(QStringLiteral("محل الأمل")), 15000);
    }

    void aBlankNameIsRefusedUnsent()
    {
        BasicInfoView *view = openBasicInfo();
        QVERIFY(view);
        view->nameField()->setText(QStringLiteral("   "));
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(m_app->window()->findChild<QWidget *>(QStringLiteral("appNotification")), 15000);
        QCOMPARE(m_app->window()->findChild<QLabel *>(QStringLiteral("appNotificationMessage"))->text(),
                 QStringLiteral("يرجى إدخال الاسم"));
        // A count of zero would hold trivially right after the click; the pause gives a wrongly
        // sent request time to arrive.
        QTest::qWait(100);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/profile/update")), 0);
    }

    void typingDuringAFetchIsKept()
    {
        // With both stored values empty the fields start blank, so a phone that appears later can
        // only come from the fetch.
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_name"), "")));
        QVERIFY(QCoro::waitFor(CacheHelper::saveData(QStringLiteral("user_phone"), "")));
        Fault slow;
        // Holds the answer back long enough to type before it arrives; its content is still the
        // demo user.
        slow.delayMs = 500;
        backend().script("GET", QStringLiteral("/api/me"), Fault::sticky(slow));
        BasicInfoView *view = openBasicInfo();
        QVERIFY(view);
        QCOMPARE(view->nameField()->text(), QString());
        typeText(view->nameField(), QStringLiteral("اسم جديد"));
        // the fetch's answer fills the empty phone and leaves the typed name alone
        QTRY_COMPARE_WITH_TIMEOUT(view->phoneField()->text(), QString::fromStdString(demoUser()["phone"].get<std::string>()),
                                  15000);
        QCOMPARE(view->nameField()->text(), QStringLiteral("اسم جديد"));
    }

    void theButtonWaitsWhileSaving()
    {
        // The delay keeps the button in its loading state long enough to be seen and pressed
        // again.
        Fault slow;
        slow.delayMs = 400;
        backend().script("POST", QStringLiteral("/api/profile/update"), slow);
        BasicInfoView *view = openBasicInfo();
        QVERIFY(view);
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->saveButton()->isLoading(), 15000);
        QTest::mouseClick(view->saveButton(), Qt::LeftButton);  // ignored
        // Also waits for the loaded profile that follows the save, so a second save would have had
        // time to show in the count.
        QTRY_VERIFY_WITH_TIMEOUT(!view->saveButton()->isLoading()
                                     && std::holds_alternative<ProfileLoaded>(m_app->root()->profileBloc().state()), 15000);
        QCOMPARE(backend().requestCount(QStringLiteral("/api/profile/update")), 1);
    }

    void theProfileSurvivesARestart()
    {
        m_app->open();
        QVERIFY(m_app->shell());
        ProfileBloc *bloc = &m_app->root()->profileBloc();
        QTRY_VERIFY_WITH_TIMEOUT(std::holds_alternative<ProfileLoaded>(bloc->state()), 15000);
        // A copy, since the bloc's state may move on during the restart.
        const ProfileState before = bloc->state();
        QTest::keyClick(m_app->window(), Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(m_app->root()->firstScreen()->objectName(), QStringLiteral("dash_1"), 15000);
        // The same address means that the restart rebuilds the screens but keeps the bloc.
        QCOMPARE(&m_app->root()->profileBloc(), bloc);
        // Polled because a new fetch may pass through Loading before the state equals the old one
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(bloc->state() == before, 15000);
    }
};

// Supplies main() and runs init() and cleanup() around each data row. The .moc include below is
// needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestProfile)
#include "tst_profile.moc"
