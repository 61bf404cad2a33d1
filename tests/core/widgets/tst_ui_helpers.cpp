#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/ui_helpers.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Records every snack bar a window shows, in order, as it appears: a test need not catch one in
// the short moment it stands.
class SnackBarRecorder : public QObject
{
public:
    struct Shown
    {
        QString message;
        bool isError = false;
        QColor background;
    };

    explicit SnackBarRecorder(QWidget *window) { window->installEventFilter(this); }

    QList<Shown> shown;

    QStringList messages() const
    {
        QStringList list;
        for (const Shown &s : shown)
            list << s.message;
        return list;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ChildPolished) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->objectName() == QLatin1String("appSnackBar"))
                shown.append({child->property("message").toString(), child->property("isError").toBool(),
                              child->property("backgroundColor").value<QColor>()});
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

class TestUiHelpers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void desktopNotificationsStack();
    void aNotificationCoversNoControl_data();
    void aNotificationCoversNoControl();
    void eachNotificationHasItsOwnTimer();
    void closeIconRemovesAtOnce();
    void notificationFromADialogOutlivesIt();
    void narrowWindowShowsQueuedSnackBars();
    void narrowQueueMergesRepeatsAndKeepsTheNewest();
    void nullContextShowsNothing();

private:
    static QList<QWidget *> notifications(QWidget *window)
    {
        QList<QWidget *> found;
        for (QObject *child : window->children())
            if (child->objectName() == QLatin1String("appNotification") && child->isWidgetType()
                && static_cast<QWidget *>(child)->isVisible())
                found << static_cast<QWidget *>(child);
        return found;
    }
};

void TestUiHelpers::initTestCase()
{
    QVERIFY(AppTheme::install(*qApp));
}

void TestUiHelpers::init()
{
    setAppNotificationDuration(60s);
    setAppSnackBarDuration(60s);
    ScreenScale::instance().setWindowSize({1280, 800});
}

void TestUiHelpers::desktopNotificationsStack()
{
    QWidget window;
    window.resize(1280, 800);
    auto *page = new QWidget(&window);
    page->setGeometry(window.rect());
    window.show();

    showAppSnackBar(page, QStringLiteral("تم الحفظ"));
    showAppSnackBar(page, QStringLiteral("فشل الحفظ"), true);
    const QList<QWidget *> shown = notifications(&window);
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0]->property("isError").toBool(), false);
    QCOMPARE(shown[1]->property("isError").toBool(), true);
    QCOMPARE(shown[1]->findChild<QLabel *>(QStringLiteral("appNotificationMessage"))->text(),
             QStringLiteral("فشل الحفظ"));
    // the newest is on top (last among the window's children) ...
    QCOMPARE(window.children().last(), shown[1]);
    // ... and both settle at the same place: the card's right edge 16 units from the window's
    // right edge, its width 360 units
    const ScreenScale &s = ScreenScale::instance();
    const int expectedRight = window.width() - int(std::lround(s.w(16)));
    auto cardRight = [](QWidget *w) {
        return w->geometry().right() + 1 - 12;  // the card lies 12 px inside (its shadow)
    };
    QTRY_COMPARE(cardRight(shown[0]), expectedRight);
    QTRY_COMPARE(cardRight(shown[1]), expectedRight);
    QCOMPARE(shown[0]->pos(), shown[1]->pos());
    QCOMPARE(shown[0]->width() - 24, s.wi(360));
    QCOMPARE(shown[0]->y() + 12, int(std::lround(s.h(16))));
}

// A control where the notice would stand (a switch across the top, a strip's first button at the
// top right) keeps it away: it stands lower at the right edge, or, with the whole right edge taken,
// at the left; with no place free, where it covers the fewest.
void TestUiHelpers::aNotificationCoversNoControl_data()
{
    QTest::addColumn<QList<QRect>>("controls");
    QTest::addColumn<bool>("atRight");
    QTest::addColumn<int>("covered");
    QTest::newRow("a switch across the top") << QList<QRect>{QRect(0, 0, 1280, 120)} << true << 0;
    QTest::newRow("a button at the top right") << QList<QRect>{QRect(1100, 20, 160, 40)} << true << 0;
    QTest::newRow("the right edge taken") << QList<QRect>{QRect(700, 0, 580, 800)} << false << 0;
    QTest::newRow("no place free") << QList<QRect>{QRect(0, 0, 1280, 400), QRect(0, 400, 1280, 400)} << true << 1;
}

void TestUiHelpers::aNotificationCoversNoControl()
{
    QFETCH(QList<QRect>, controls);
    QFETCH(bool, atRight);
    QFETCH(int, covered);
    QWidget window;
    window.resize(1280, 800);
    auto *page = new QWidget(&window);
    page->setGeometry(window.rect());
    QList<QPushButton *> buttons;
    for (const QRect &box : controls) {
        auto *button = new QPushButton(QStringLiteral("زر"), page);
        button->setGeometry(box);
        buttons << button;
    }
    // a label takes no focus: it is no control to keep clear of
    auto *caption = new QLabel(QStringLiteral("عنوان"), page);
    caption->setGeometry(1000, 130, 280, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    showAppSnackBar(page, QStringLiteral("تم الحفظ"));
    const QList<QWidget *> shown = notifications(&window);
    QCOMPARE(shown.size(), 1);
    const ScreenScale &s = ScreenScale::instance();
    const int side = int(std::lround(s.w(16)));
    // the card lies 12 px inside the widget (its shadow), 4 more above its foot
    const auto card = [&] { return shown[0]->geometry().adjusted(12, 12, -12, -16); };
    QTRY_COMPARE(atRight ? card().right() + 1 : card().left(), atRight ? window.width() - side : side);
    int hit = 0;
    for (QPushButton *button : buttons)
        hit += button->geometry().intersects(card()) ? 1 : 0;
    QCOMPARE(hit, covered);
    QVERIFY(window.rect().contains(card()));
    // as near the top as that allows: just under a control that takes the top right
    if (controls.size() == 1 && atRight) {
        QVERIFY(card().top() > controls[0].bottom());
        QVERIFY(card().top() <= controls[0].bottom() + 1 + std::max(4, s.hi(8)));
    }
}

void TestUiHelpers::eachNotificationHasItsOwnTimer()
{
    QWidget window;
    window.resize(1280, 800);
    window.show();

    setAppNotificationDuration(150ms);
    showAppSnackBar(&window, QStringLiteral("أول"));
    setAppNotificationDuration(60s);
    showAppSnackBar(&window, QStringLiteral("ثاني"));
    QCOMPARE(notifications(&window).size(), 2);
    QPointer<QWidget> second = notifications(&window).at(1);

    // the first closes by its own short timer; the second stays
    QTRY_COMPARE(notifications(&window).size(), 1);
    QCOMPARE(notifications(&window).at(0), second.data());

    setAppNotificationDuration(100ms);
    showAppSnackBar(&window, QStringLiteral("ثالث"));
    QTRY_COMPARE(notifications(&window).size(), 1);
    QVERIFY(second);
}

void TestUiHelpers::closeIconRemovesAtOnce()
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    showAppSnackBar(&window, QStringLiteral("تم"));
    QWidget *note = notifications(&window).value(0);
    QVERIFY(note);
    QPointer<QWidget> guard = note;
    auto *close = note->findChild<QAbstractButton *>(QStringLiteral("appNotificationClose"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(notifications(&window).isEmpty());
    QTRY_VERIFY(!guard);
}

void TestUiHelpers::notificationFromADialogOutlivesIt()
{
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto *dialog = new QDialog(&window);
    dialog->resize(640, 480);
    auto *field = new QLabel(QStringLiteral("x"), dialog);
    dialog->show();

    // a form that reports success and closes at once: the notice must stay on the window
    showAppSnackBar(field, QStringLiteral("تم حفظ الفاتورة بنجاح"));
    delete dialog;
    QCOMPARE(notifications(&window).size(), 1);
}

void TestUiHelpers::narrowWindowShowsQueuedSnackBars()
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ScreenScale::instance().setWindowSize(window.size());

    setAppSnackBarDuration(150ms);
    showAppSnackBar(&window, QStringLiteral("تم الحفظ"));
    showAppSnackBar(&window, QStringLiteral("حدث خطأ"), true);
    QVERIFY(notifications(&window).isEmpty());

    auto current = [&]() -> QWidget * {
        for (QWidget *w : window.findChildren<QWidget *>(QStringLiteral("appSnackBar")))
            if (w->isVisible())
                return w;
        return nullptr;
    };
    QWidget *first = current();
    QVERIFY(first);
    QCOMPARE(first->property("isError").toBool(), false);
    QCOMPARE(first->property("backgroundColor").value<QColor>(), AppColors::green);
    QCOMPARE(first->property("message").toString(), QStringLiteral("تم الحفظ"));
    // floating at the bottom, inside the window
    QVERIFY(window.rect().contains(first->geometry()));
    QVERIFY(first->geometry().bottom() > window.height() - 40);
    // one at a time: the error waits for the first
    QCOMPARE(window.findChildren<QWidget *>(QStringLiteral("appSnackBar")).size(), 1);

    // the error follows once the first is gone, red
    SnackBarRecorder recorder(&window);
    recorder.shown.append({first->property("message").toString(), false, AppColors::green});
    QTRY_COMPARE(recorder.messages(), (QStringList{QStringLiteral("تم الحفظ"), QStringLiteral("حدث خطأ")}));
    QCOMPARE(recorder.shown.at(1).isError, true);
    QCOMPARE(recorder.shown.at(1).background, AppColors::red);
    QTRY_VERIFY(!current());
}

// A burst of failures must not leave minutes of stale notices: a notice equal to the one shown
// or to one waiting is not queued again, and only the newest few wait.
void TestUiHelpers::narrowQueueMergesRepeatsAndKeepsTheNewest()
{
    QWidget window;
    window.resize(1000, 700);
    window.show();
    ScreenScale::instance().setWindowSize(window.size());
    SnackBarRecorder recorder(&window);
    // short, but none of them can go before all are queued: no events run in between
    setAppSnackBarDuration(20ms);

    const QString offline = QStringLiteral("لا يوجد اتصال بالإنترنت ");
    for (int i = 0; i < 5; ++i)
        showAppSnackBar(&window, offline, true);
    showAppSnackBar(&window, QStringLiteral("تم الحفظ"));
    showAppSnackBar(&window, QStringLiteral("تم الحفظ"));
    showAppSnackBar(&window, offline, true);  // the one shown
    showAppSnackBar(&window, offline);        // the same words, not an error: another notice
    auto *host = window.findChild<QObject *>(QStringLiteral("appSnackBarHost"));
    QVERIFY(host);
    QCOMPARE(host->property("pendingCount").toInt(), 2);

    for (int i = 1; i <= 20; ++i)
        showAppSnackBar(&window, QStringLiteral("فشل %1").arg(i), true);
    showAppSnackBar(&window, QStringLiteral("فشل 19"), true);  // already waiting
    QCOMPARE(host->property("pendingCount").toInt(), 3);

    QTRY_COMPARE(recorder.messages(), (QStringList{offline, QStringLiteral("فشل 18"), QStringLiteral("فشل 19"),
                                                   QStringLiteral("فشل 20")}));
    QTRY_VERIFY(window.findChildren<QWidget *>(QStringLiteral("appSnackBar")).isEmpty());
    QCOMPARE(recorder.messages().size(), 4);
}

void TestUiHelpers::nullContextShowsNothing()
{
    showAppSnackBar(nullptr, QStringLiteral("لا شيء"));
    QPointer<QWidget> gone = new QWidget;
    delete gone.data();
    showAppSnackBar(gone, QStringLiteral("لا شيء"), true);
}

QTEST_MAIN(TestUiHelpers)
#include "tst_ui_helpers.moc"
