#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/ui_helpers.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QGlyphRun>
#include <QTextLayout>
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
    void aNoticeStandsInOnePlaceBesideTheNavigation_data();
    void aNoticeStandsInOnePlaceBesideTheNavigation();
    void leftToRightRunsReadAsOnePiece_data();
    void leftToRightRunsReadAsOnePiece();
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
    // right edge, its foot 16 units above the window's, its width 360 units
    const ScreenScale &s = ScreenScale::instance();
    const int expectedRight = window.width() - int(std::lround(s.w(16)));
    auto cardRight = [](QWidget *w) {
        return w->geometry().right() + 1 - 12;  // the card lies 12 px inside (its shadow)
    };
    QTRY_COMPARE(cardRight(shown[0]), expectedRight);
    QTRY_COMPARE(cardRight(shown[1]), expectedRight);
    QCOMPARE(shown[0]->pos(), shown[1]->pos());
    QCOMPARE(shown[0]->width() - 24, s.wi(360));
    QCOMPARE(shown[0]->geometry().bottom() + 1 - 16, window.height() - int(std::lround(s.h(16))));
}

// A notice stands in one place of its layout, whatever the page shows: on a desktop-wide window
// at the bottom right of the page, left of the navigation rail; narrow, across the foot of the
// page just above the bottom navigation bar, with the page's floating buttons risen above it. It
// never covers the navigation, nor a switch or a button the page has at its top.
void TestUiHelpers::aNoticeStandsInOnePlaceBesideTheNavigation_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("controls");
    for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::addRow("%s, a bare page", qPrintable(name)) << size << QList<QRect>{};
        QTest::addRow("%s, a switch across the top", qPrintable(name)) << size << QList<QRect>{QRect(0, 0, 1280, 120)};
        QTest::addRow("%s, a button at the top right", qPrintable(name))
            << size << QList<QRect>{QRect(size.width() - 260, 20, 160, 40)};
    }
}

void TestUiHelpers::aNoticeStandsInOnePlaceBesideTheNavigation()
{
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, controls);
    const bool desktop = size.width() >= 1100;
    ScreenScale::instance().setWindowSize(size);
    const ScreenScale &s = ScreenScale::instance();
    QWidget window;
    window.resize(size);
    // the shell: a rail of 72 along the right edge, or a bottom bar of 70 under the page
    auto *bar = new QWidget(&window);
    bar->setGeometry(desktop ? QRect(size.width() - 72, 0, 72, size.height())
                             : QRect(0, size.height() - 70, size.width(), 70));
    auto *barButton = new QPushButton(QStringLiteral("الرئيسية"), bar);
    barButton->setGeometry(bar->rect().adjusted(4, 4, -4, -4));
    keepNoticesOff(bar);
    auto *page = new QWidget(&window);
    page->setGeometry(desktop ? QRect(0, 0, size.width() - 72, size.height())
                              : QRect(0, 0, size.width(), size.height() - 70));
    for (const QRect &box : controls)
        (new QPushButton(QStringLiteral("زر"), page))->setGeometry(box & page->rect());
    auto *fab = new FloatingActionButton(AppIcon::add, AppColors::green, QStringLiteral("إضافة"), page);
    fab->setVisible(!desktop);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect fabBefore = fab->geometry();

    showAppSnackBar(page, QStringLiteral("تم الحفظ"));
    QRect card;
    QWidget *notice = nullptr;
    if (desktop) {
        const QList<QWidget *> shown = notifications(&window);
        QCOMPARE(shown.size(), 1);
        notice = shown[0];
        // the card lies 12 px inside the widget (its shadow), 4 more above its foot
        QTRY_COMPARE(shown[0]->geometry().right() + 1 - 12, size.width() - 72 - int(std::lround(s.w(16))));
        card = shown[0]->geometry().adjusted(12, 12, -12, -16);
        QCOMPARE(card.bottom() + 1, size.height() - int(std::lround(s.h(16))));
    } else {
        QWidget *snack = window.findChild<QWidget *>(QStringLiteral("appSnackBar"));
        QVERIFY(snack && snack->isVisible());
        notice = snack;
        card = snack->geometry();
        QCOMPARE(card.bottom() + 1, size.height() - 70 - 10);
        QCOMPARE(card.left(), 15);
        QCOMPARE(card.right() + 1, size.width() - 15);
    }
    QStringList covered;
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        if (button->isVisible() && !notice->isAncestorOf(button)
            && QRect(button->mapTo(&window, QPoint(0, 0)), button->size()).intersects(card))
            covered << button->text() + button->accessibleName();
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
    if (!desktop) {
        // the floating button rose above the snack bar, and goes back down once it is gone
        QVERIFY(fab->geometry().bottom() < card.top());
        notice->hide();
        FloatingActionButton::placeAll(&window);
        QCOMPARE(fab->geometry(), fabBefore);
    }
}

// A path or an English run inside an Arabic notice reads in its own direction, as one piece:
// laid out right to left, its characters stand left to right, side by side, with the Arabic
// text wholly to their right.
void TestUiHelpers::leftToRightRunsReadAsOnePiece_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("run");
    const QString saved = QStringLiteral("تم حفظ الملف على سطح المكتب: ");
    for (const QSize size : {QSize(1280, 800), QSize(960, 700)}) {
        const QString name = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        QTest::addRow("%s, a saved invoice", qPrintable(name))
            << size << saved << QStringLiteral("/home/owner/Desktop/invoice_S-1004.pdf");
        QTest::addRow("%s, a file named in Arabic", qPrintable(name))
            << size << saved << QStringLiteral("/home/owner/Desktop/فاتورة_سارة_S-1004.pdf");
        QTest::addRow("%s, a folder with a blank", qPrintable(name))
            << size << saved << QStringLiteral("/home/shop owner/Desktop/statement (2).pdf");
        QTest::addRow("%s, an English failure", qPrintable(name))
            << size << QStringLiteral("تعذّر الحفظ: ")
            << QStringLiteral("The amount may not be greater than the remaining amount.");
        QTest::addRow("%s, an address in brackets", qPrintable(name))
            << size << QStringLiteral("تعذّر الاتصال: ") << QStringLiteral("Connection refused (127.0.0.1:8080)");
    }
}

void TestUiHelpers::leftToRightRunsReadAsOnePiece()
{
    QFETCH(QSize, size);
    QFETCH(QString, prefix);
    QFETCH(QString, run);
    ScreenScale::instance().setWindowSize(size);
    QWidget window;
    window.resize(size);
    window.setLayoutDirection(Qt::RightToLeft);
    window.show();
    showAppSnackBar(&window, prefix + run);
    const bool desktop = size.width() >= 1100;
    auto *label = window.findChild<QLabel *>(desktop ? QStringLiteral("appNotificationMessage")
                                                     : QStringLiteral("appSnackBarMessage"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget()->property("message").toString(), prefix + run);

    // the shown text on one line, right to left, as the label sets it
    const QString shown = label->text();
    QTextLayout layout(shown, label->font());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(100000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // where each character of the run and of the Arabic text before it stands
    const qsizetype start = shown.indexOf(run.left(1), shown.indexOf(QStringLiteral(": ")));
    QVERIFY(start > 0);
    QCOMPARE(shown.mid(start, run.size()), run);
    // where character `i` is drawn: the left edge of its glyphs
    const auto xOf = [&layout](qsizetype i) {
        double x = 1e9;
        for (const QGlyphRun &glyphs : layout.glyphRuns(int(i), 1))
            for (const QPointF &p : glyphs.positions())
                x = std::min(x, p.x());
        return x;
    };
    QList<double> at;
    for (qsizetype i = start; i < start + run.size(); ++i)
        at << xOf(i);
    // its first character leftmost, its last rightmost, the Latin stretches left to right
    const double left = *std::min_element(at.begin(), at.end());
    const double right = *std::max_element(at.begin(), at.end());
    QCOMPARE(at.first(), left);
    QCOMPARE(at.last(), right);
    for (qsizetype i = 1; i < run.size(); ++i) {
        const bool latin = run[i].unicode() < 0x80 && run[i - 1].unicode() < 0x80 && run[i] != u' '
                        && run[i - 1] != u' ';
        if (latin)
            QVERIFY2(at[i] > at[i - 1], qPrintable(QStringLiteral("\"%1\" stands before \"%2\"").arg(run[i]).arg(run[i - 1])));
    }
    // the Arabic letters before it wholly to its right
    for (qsizetype i = 0; i < start; ++i)
        if (shown[i].direction() == QChar::DirAL || shown[i].direction() == QChar::DirR)
            QVERIFY(xOf(i) > right);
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
