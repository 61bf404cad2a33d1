/*
 * Tests the shared widgets one by one, through what a user or a caller would notice: clicks, typed
 * text, sizes, colours and single pixels. Most tests build their widget on the stack, show it
 * where visibility or layout matters, and look up inner parts by object name, so those names are
 * part of what is checked. The two tests at the end compare pictures instead: the same box or line
 * is drawn once by Qt and once by the caching code, and the pixels are held against each other.
 * All tests share the one ScreenScale instance, set to 1280 by 800 at the start.
 */
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/loading_placeholder.h"
#include "core/widgets/painted_text.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_badge.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {
// Types non-Latin text the way a keyboard layout delivers it (QTest::keyClicks takes Latin only).
void typeText(QWidget *w, const QString &text)
{
    // One press and release for each character, with the character carried as the event's text and
    // no key code. The edit therefore changes step by step, which the search bar test counts on.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
} // namespace

class TestSharedComponents : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void errorStateAlwaysOffersRetry_data();
    void errorStateAlwaysOffersRetry();
    void primaryButtonIgnoresPressesWhileLoading();
    void emptyStateShowsItsMessage();
    void spinnersTurnOnlyWhileShown();
    void statusBadgeIsAPill();
    void statCardValueLineShrinksToFit();
    void searchBarCallsBackWithTheWholeText();
    void searchBarFill();
    void textFieldBindsTheCallersField();
    void gradientBarBackClosesTheDialog();
    void gradientBarBackPopsThePage();
    void addButtonRuns();
    void componentsRescaleOnChange();
    void aRoundedBoxLooksAsQtDrawsIt_data();
    void aRoundedBoxLooksAsQtDrawsIt();
    void aKeptLineLooksAsQtDrawsIt_data();
    void aKeptLineLooksAsQtDrawsIt();
};

void TestSharedComponents::initTestCase()
{
    QVERIFY(AppTheme::install(*qApp));
    // The scale is shared by the whole process and sizes are checked against it, so a test that
    // changes it has to put this size back before it ends.
    ScreenScale::instance().setWindowSize({1280, 800});
}

void TestSharedComponents::errorStateAlwaysOffersRetry_data()
{
    QTest::addColumn<bool>("withAction");
    QTest::newRow("with retry action") << true;
    QTest::newRow("nothing to retry") << false;
}

void TestSharedComponents::errorStateAlwaysOffersRetry()
{
    QFETCH(bool, withAction);
    int retries = 0;
    // The second row passes an empty function. The button must still be there and still emit
    // retryRequested, so a screen can listen to the signal instead of handing over an action.
    ErrorState state(QStringLiteral("تأكد من اتصالك بالإنترنت."),
                     withAction ? std::function<void()>([&] { ++retries; }) : std::function<void()>());
    QSignalSpy spy(&state, &ErrorState::retryRequested);
    state.resize(400, 300);
    state.show();
    auto *retry = state.findChild<QPushButton *>(QStringLiteral("errorStateRetry"));
    QVERIFY(retry);
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("إعادة المحاولة"));
    QCOMPARE(state.findChild<QLabel *>(QStringLiteral("errorStateMessage"))->text(),
             QStringLiteral("تأكد من اتصالك بالإنترنت."));
    QTest::mouseClick(retry, Qt::LeftButton);
    // The action runs for the first row alone, while the signal is expected once in both.
    QCOMPARE(retries, withAction ? 1 : 0);
    QCOMPARE(spy.count(), 1);
}

void TestSharedComponents::primaryButtonIgnoresPressesWhileLoading()
{
    int presses = 0;
    QWidget form;
    auto *column = new QVBoxLayout(&form);
    // The last argument starts the button in its loading state, so the presses below meet a button
    // that has never been ready.
    auto *button = new AppPrimaryButton(QStringLiteral("حفظ البيانات"), [&] { ++presses; }, true);
    column->addWidget(button);
    form.resize(400, 120);
    form.show();
    QVERIFY(button->isLoading());
    auto *spinner = button->findChild<ProgressSpinner *>(QStringLiteral("appPrimaryButtonSpinner"));
    QVERIFY(spinner && spinner->isVisible());
    // A press can come by mouse, by keyboard or from code through click(). All three are tried,
    // since blocking the mouse alone would leave the other two open and a form could be sent
    // twice.
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    button->click();
    QCOMPARE(presses, 0);

    // The same button must work again once loading ends: the spinner goes, and one click gives
    // exactly one press, with none of the ignored ones made up for.
    button->setLoading(false);
    QVERIFY(!spinner->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(presses, 1);
    // full width and 48 units high
    QCOMPARE(button->width(), form.contentsRect().width() - column->contentsMargins().left()
                                  - column->contentsMargins().right());
    QCOMPARE(button->height(), ScreenScale::instance().hi(48));
}

void TestSharedComponents::emptyStateShowsItsMessage()
{
    EmptyState state(QStringLiteral("لا توجد منتجات"), AppIcon::inventory);
    QCOMPARE(state.message(), QStringLiteral("لا توجد منتجات"));
    // This constructor takes a finished icon, here with a colour of its own, in place of an
    // AppIcon value; the message must arrive the same way.
    EmptyState custom(QStringLiteral("لا شيء"), AppIcons::icon(AppIcon::people, Qt::red));
    QCOMPARE(custom.findChild<QLabel *>(QStringLiteral("emptyStateMessage"))->text(), QStringLiteral("لا شيء"));
}

void TestSharedComponents::spinnersTurnOnlyWhileShown()
{
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *placeholder = new LoadingPlaceholder(QStringLiteral("جاري التحميل..."), AppColors::amber);
    auto *loader = new PaginationLoader(AppColors::blue);
    column->addWidget(placeholder);
    column->addWidget(loader);
    QCOMPARE(placeholder->text(), QStringLiteral("جاري التحميل..."));
    // Nothing has been shown yet, so the spinner must stand still. It is neither started nor
    // stopped by hand in this test: showing and hiding the host, which changes the visibility of
    // its children, has to do both.
    QVERIFY(!loader->spinner()->isSpinning());
    host.show();
    QVERIFY(loader->spinner()->isSpinning());
    QCOMPARE(loader->spinner()->color(), AppColors::blue);
    QCOMPARE(loader->spinner()->strokeWidth(), 2.0);
    host.hide();
    QVERIFY(!loader->spinner()->isSpinning());
}

void TestSharedComponents::statusBadgeIsAPill()
{
    StatusBadge badge(QStringLiteral("مدفوعة"), AppColors::green, AppColors::greenTint);
    // No layout holds the badge, so it gets its preferred size by hand before it is drawn into a
    // picture.
    badge.resize(badge.sizeHint());
    const QImage shot = badge.grab().toImage();
    // filled with the tint at its middle edge, transparent outside the rounded corner
    QCOMPARE(shot.pixelColor(shot.width() / 2, 1).rgb(), AppColors::greenTint.rgb());
    // Whether the grabbed corner comes out see-through or in a background colour does not matter.
    // Either passes, as long as it is not the solid tint, which would mean a square corner.
    QCOMPARE(shot.pixelColor(0, 0).alpha() < 255 || shot.pixelColor(0, 0) != AppColors::greenTint, true);
    // The hint must be wider than the bare text, or the rounded ends would have no room beside the
    // letters.
    QVERIFY(badge.sizeHint().width() > QFontMetrics(badge.font()).horizontalAdvance(badge.text()));
}

void TestSharedComponents::statCardValueLineShrinksToFit()
{
    StatCard card(QStringLiteral("مبيعات اليوم"), QStringLiteral("1,234,567.89"), QStringLiteral("$"),
                  AppIcon::trendingUp, AppColors::green, AppColors::greenTint);
    card.resize(300, 140);
    card.show();
    auto *line = card.findChild<QWidget *>(QStringLiteral("statCardValue"));
    QVERIFY(line);
    // The height at a card width of 300 is the reference. If the value wrapped onto a second line
    // at 90, the line would grow taller than this.
    const int oneLine = line->height();
    // narrow: still one line, same height, drawn smaller
    card.resize(90, 140);
    // Runs the pending layout events, so the line has taken its new width before it is measured.
    QCoreApplication::processEvents();
    QCOMPARE(line->height(), oneLine);
    QVERIFY(line->width() < 90);
    // One call replaces the number and the unit together; the title must stay as it was given to
    // the constructor.
    card.setValue(QStringLiteral("12"), QStringLiteral("فاتورة"));
    QCOMPARE(card.value(), QStringLiteral("12"));
    QCOMPARE(card.unit(), QStringLiteral("فاتورة"));
    QCOMPARE(card.title(), QStringLiteral("مبيعات اليوم"));
}

void TestSharedComponents::searchBarCallsBackWithTheWholeText()
{
    QStringList seen;
    AppSearchBar bar(QStringLiteral("ابحث عن منتج..."), [&](const QString &t) { seen << t; });
    QSignalSpy spy(&bar, &AppSearchBar::textChanged);
    QCOMPARE(bar.lineEdit()->placeholderText(), QStringLiteral("ابحث عن منتج..."));
    typeText(bar.lineEdit(), QStringLiteral("سكر"));
    // The callback receives the whole text after each change, not the letter just typed, so three
    // letters give three growing strings.
    QCOMPARE(seen, (QStringList{QStringLiteral("س"), QStringLiteral("سك"), QStringLiteral("سكر")}));
    QTest::keyClick(bar.lineEdit(), Qt::Key_Backspace);
    QCOMPARE(seen.last(), QStringLiteral("سك"));
    // Three letters and one backspace: deleting counts as a change like typing does.
    QCOMPARE(spy.count(), 4);
}

void TestSharedComponents::searchBarFill()
{
    // The callback may be left empty, and with no colour given the bar falls back to the shell
    // background.
    AppSearchBar plain(QStringLiteral("بحث"), {});
    QCOMPARE(plain.fillColor(), AppColors::shellBackground);
    AppSearchBar white(QStringLiteral("بحث"), {}, QColor(Qt::white));
    QCOMPARE(white.fillColor(), QColor(Qt::white));
}

void TestSharedComponents::textFieldBindsTheCallersField()
{
    // Created without a parent on purpose. The AppTextField must adopt it, as the parent check
    // shows, and a Qt parent deletes its children, so the test does not delete it itself.
    auto *own = new QLineEdit;
    AppTextField field(QStringLiteral("اسم المتجر"), QStringLiteral("أدخل اسم المتجر"), own, Qt::ImhNoPredictiveText);
    QCOMPARE(field.lineEdit(), own);
    QCOMPARE(own->parentWidget(), &field);
    QCOMPARE(own->placeholderText(), QStringLiteral("أدخل اسم المتجر"));
    QCOMPARE(field.label(), QStringLiteral("اسم المتجر"));
    // Set on the caller's own pointer and read through the wrapper: both must speak of the same
    // edit, with no second copy of the text.
    own->setText(QStringLiteral("بقالة"));
    QCOMPARE(field.text(), QStringLiteral("بقالة"));
    // A child of a hidden window is never visible, so without this the first check of the error
    // label would pass for the wrong reason and the second could not pass.
    field.show();
    auto *error = field.findChild<QLabel *>(QStringLiteral("appTextFieldError"));
    QVERIFY(!error->isVisible());
    field.setErrorText(QStringLiteral("اسم المتجر مطلوب"));
    QVERIFY(error->isVisible());
    QCOMPARE(own->property("hasError").toBool(), true);
    // An empty text is how an error is taken back: the label hides again and errorText() is empty.
    field.setErrorText({});
    QVERIFY(!error->isVisible());
    QCOMPARE(field.errorText(), QString());

    // With no edit passed in, the field has to make one, so lineEdit() can be used in both cases.
    AppTextField made(QStringLiteral("ملاحظة"), QString());
    QVERIFY(made.lineEdit());
}

void TestSharedComponents::gradientBarBackClosesTheDialog()
{
    QDialog dialog;
    auto *column = new QVBoxLayout(&dialog);
    auto *bar = new AppGradientBar(QStringLiteral("إضافة عميل"), true, AppGradientBar::darkGradient());
    column->addWidget(bar);
    dialog.show();
    QCOMPARE(bar->height(), 56);
    QCOMPARE(bar->title(), QStringLiteral("إضافة عميل"));
    QVERIFY(bar->backButton());
    // right to left: the back arrow is at the start, the right
    QVERIFY(bar->backButton()->geometry().center().x() > bar->width() / 2);
    // Inside a dialog, going back must end it as a cancel: finished comes exactly once and carries
    // Rejected, so a caller does not take it for a confirmed form.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));

    // Without the flag the button must not exist at all. The second check looks for any IconButton
    // among the children, which would also find one that was merely hidden.
    AppGradientBar noBack(QStringLiteral("التقارير"), false, AppGradientBar::darkGradient());
    QVERIFY(!noBack.backButton());
    QVERIFY(!noBack.findChild<IconButton *>());
}

void TestSharedComponents::gradientBarBackPopsThePage()
{
    auto *home = new QLabel(QStringLiteral("home"));
    Navigator navigator(home);
    navigator.resize(800, 600);
    navigator.show();
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *bar = new AppGradientBar(QStringLiteral("الملف الشخصي"), true, AppGradientBar::darkGradient());
    column->addWidget(bar);
    bool done = false;
    // The depth is 2 with the home page below. The callback given to then() is registered before
    // the click, and it must run once the page has been popped.
    navigator.push(page).then([&done](const QVariant &) { done = true; });
    QCOMPARE(navigator.depth(), 2);
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    // Polled rather than compared at once, as the pop and the callback need not be finished when
    // the click returns.
    QTRY_COMPARE(navigator.depth(), 1);
    QTRY_VERIFY(done);
}

void TestSharedComponents::addButtonRuns()
{
    int presses = 0;
    AppBarAddButton button([&] { ++presses; });
    QCOMPARE(button.text(), QStringLiteral("+ إضافة"));
    button.resize(button.sizeHint());
    button.show();
    // the pill lies right of the 12 units of free space on the left
    const QImage shot = button.grab().toImage();
    // Column 2 lies in that free strip, so it must show the plain window colour and not the pill.
    QCOMPARE(shot.pixelColor(2, shot.height() / 2), button.palette().color(QPalette::Window));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(presses, 1);
}

void TestSharedComponents::componentsRescaleOnChange()
{
    ScreenScale &s = ScreenScale::instance();
    s.setWindowSize({1280, 800});
    AppPrimaryButton button(QStringLiteral("حفظ"), {});
    // Kept from the larger window, because the same button object has to follow the change without
    // being built again.
    const int wide = button.height();
    const int wideFont = button.font().pixelSize();
    s.setWindowSize({960, 700});
    QCOMPARE(button.height(), s.hi(48));
    // Height and font do not share one factor: in the smaller window the button gets lower while
    // its text gets larger. Comparing with hi() and spi() alone would not show that anything had
    // changed.
    QVERIFY(button.height() < wide);
    QCOMPARE(button.font().pixelSize(), s.spi(14));
    QVERIFY(button.font().pixelSize() > wideFont);
    s.setWindowSize({1280, 800});
}


void TestSharedComponents::aRoundedBoxLooksAsQtDrawsIt_data()
{
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<QColor>("pen");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<QPoint>("offset");
    // the cards' own: a 1-pixel border on the pixel centres
    QTest::newRow("card") << QRectF(0.5, 0.5, 299, 119) << 14.0 << 1.0 << QColor(0xE5, 0xE7, 0xEB)
                          << QColor(Qt::white) << QPoint(0, 0);
    QTest::newRow("card, painter moved") << QRectF(0.5, 0.5, 180, 64) << 12.0 << 1.0 << QColor(0xE5, 0xE7, 0xEB)
                                         << QColor(Qt::white) << QPoint(37, 21);
    QTest::newRow("thick border, odd size") << QRectF(0.75, 0.75, 151.5, 97.25) << 16.5 << 1.5
                                            << QColor(0xF5, 0x9E, 0x0B) << QColor(0xFB, 0xFC, 0xFE) << QPoint(3, 8);
    // A default QColor is invalid, and the test turns that into no pen here and into no brush in
    // the outline row.
    QTest::newRow("no border") << QRectF(0, 0, 90, 40) << 10.0 << 0.0 << QColor() << QColor(0xFE, 0xF3, 0xC7)
                               << QPoint(0, 0);
    QTest::newRow("translucent fill and border") << QRectF(2, 2, 120, 80) << 8.0 << 1.0 << QColor(0, 0, 0, 60)
                                                 << QColor(0x10, 0x80, 0x40, 90) << QPoint(5, 5);
    QTest::newRow("outline only") << QRectF(1, 1, 100, 50) << 6.0 << 2.0 << QColor(Qt::blue) << QColor()
                                  << QPoint(0, 0);
    // Two corners of radius 12 need 24 pixels, but the box is 20 high, so the four corners cannot
    // be kept apart from each other.
    QTest::newRow("too small for its corners") << QRectF(0.5, 0.5, 30, 20) << 12.0 << 1.0 << QColor(Qt::gray)
                                               << QColor(Qt::white) << QPoint(0, 0);
}

// Cards draw their rounded box from a kept picture of the corners; on every background it must
// come out as Qt's own drawing of the same outline, to a rounding of the blend.
void TestSharedComponents::aRoundedBoxLooksAsQtDrawsIt()
{
    QFETCH(QRectF, box);
    QFETCH(double, radius);
    QFETCH(double, penWidth);
    QFETCH(QColor, pen);
    QFETCH(QColor, fill);
    QFETCH(QPoint, offset);
    // Sizes the picture to the moved box plus a margin of 4, so drawing that spills past the edge
    // is compared too. The card row ends at 299.5 by 119.5, which gives 303.5 by 123.5, rounded to
    // 304 by 124.
    const QPoint far = (box.bottomRight() + offset + QPointF(4, 4)).toPoint();
    const QSize size(far.x(), far.y());
    // Both ways share the painter's offset, pen, brush and antialiasing; only the final call
    // differs, so a difference in the pixels comes from drawRoundedBox.
    auto draw = [&](bool kept) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A coloured ground shows through the corners and the translucent row, where a wrong blend
        // would be hard to see on white.
        image.fill(QColor(0x30, 0x60, 0x90));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(offset);
        p.setPen(pen.isValid() ? QPen(pen, penWidth) : QPen(Qt::NoPen));
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (kept)
            drawRoundedBox(p, box, radius);
        else
            p.drawRoundedRect(box, radius, radius);
        return image;
    };
    // twice: the second draw uses the picture kept by the first
    for (int round = 0; round < 2; ++round) {
        const QImage expected = draw(false);
        const QImage actual = draw(true);
        int worst = 0;
        QPoint where;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = expected.pixel(x, y), b = actual.pixel(x, y);
                // The largest gap in one channel counts, not the sum, so the limit of 2 below
                // means two steps out of 255 in red, green, blue or alpha.
                const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
                if (d > worst) {
                    worst = d;
                    where = QPoint(x, y);
                }
            }
        }
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("differs by %1 at (%2, %3)")
                                            .arg(worst).arg(where.x()).arg(where.y())));
    }
}

void TestSharedComponents::aKeptLineLooksAsQtDrawsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<Qt::LayoutDirection>("painterDirection");
    QTest::addColumn<PaintedText::Direction>("direction");
    QTest::addColumn<bool>("elide");
    const QString name = QStringLiteral("محمد عبد الرحمن");
    // U+2066 and U+2069 open and close a left-to-right isolate, which keeps the number and the
    // sign in order inside a right-to-left line.
    const QString ltrAmount = QChar(0x2066) + QStringLiteral("150.5 $") + QChar(0x2069);
    // Without AlignAbsolute Qt swaps left and right for a right-to-left painter. With it these two
    // name real sides of the box, whatever the direction.
    const int start = Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter;
    const int end = Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter;
    const auto painter = PaintedText::Direction::painter;
    const auto ltr = PaintedText::Direction::leftToRight;
    const auto ofText = PaintedText::Direction::ofText;
    QTest::newRow("Arabic at the start") << name << 14 << QRectF(10, 10, 220, 30) << start << Qt::RightToLeft << painter
                                         << true;
    QTest::newRow("Arabic cut to its box") << name << 14 << QRectF(10, 10, 70.5, 30) << start << Qt::RightToLeft
                                           << painter << true;
    QTest::newRow("amount left to right at the end") << QStringLiteral("$ 1,250.75") << 17 << QRectF(6.5, 4, 160, 34)
                                                     << end << Qt::RightToLeft << ltr << true;
    // AlignLeft without AlignAbsolute means the leading side, so under this right-to-left painter
    // the text belongs at the right edge.
    QTest::newRow("isolated amount, leading side") << ltrAmount << 12 << QRectF(8, 8, 200, 24)
                                                   << int(Qt::AlignLeft | Qt::AlignVCenter) << Qt::RightToLeft
                                                   << painter << true;
    // Measured with the font the test itself uses at size 14. It puts the box right at the point
    // where cutting starts, and the row after next goes 0.02 below it, where a rounded width would
    // decide differently.
    const double whole = QFontMetricsF(AppTheme::font(14, QFont::Bold)).horizontalAdvance(name);
    QTest::newRow("exactly as wide as its box") << name << 14 << QRectF(10, 10, whole, 30) << start
                                                << Qt::RightToLeft << painter << true;
    QTest::newRow("a hair narrower than itself") << name << 14 << QRectF(10, 10, whole - 0.02, 30) << start
                                                 << Qt::RightToLeft << painter << true;
    QTest::newRow("centred") << QStringLiteral("مدفوع") << 10 << QRectF(20, 5, 80, 22) << int(Qt::AlignCenter)
                             << Qt::RightToLeft << painter << false;
    QTest::newRow("date at the bottom") << QStringLiteral("2026-01-10") << 11 << QRectF(12, 2, 120, 40)
                                        << int(Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignBottom) << Qt::RightToLeft
                                        << ltr << false;
    QTest::newRow("too wide, not cut: clipped") << name << 16 << QRectF(30, 10, 60, 30) << start << Qt::RightToLeft
                                                << painter << false;
    QTest::newRow("a line break") << QStringLiteral("سطر\nثان") << 10 << QRectF(10, 4, 120, 50) << start
                                  << Qt::RightToLeft << painter << true;
    // The leading spaces have no direction and the first letter is Latin, so the text counts as
    // left to right although the painter is not.
    QTest::newRow("a number in its own direction") << QStringLiteral("  S-1001") << 14 << QRectF(10, 10, 200, 30)
                                                   << start << Qt::RightToLeft << ofText << true;
    QTest::newRow("Arabic in its own direction") << name << 13 << QRectF(10, 10, 220, 30)
                                                 << int(Qt::AlignLeft | Qt::AlignVCenter) << Qt::LeftToRight << ofText
                                                 << true;
    QTest::newRow("left-to-right painter") << QStringLiteral("Invoice S-1001") << 13 << QRectF(4, 4, 90, 26)
                                           << int(Qt::AlignLeft | Qt::AlignVCenter) << Qt::LeftToRight << painter
                                           << true;
}

// Cards draw their texts from kept glyphs; each line must come out where, how and as cut as
// QPainter::drawText draws it.
void TestSharedComponents::aKeptLineLooksAsQtDrawsIt()
{
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QRectF, box);
    QFETCH(int, alignment);
    QFETCH(Qt::LayoutDirection, painterDirection);
    QFETCH(PaintedText::Direction, direction);
    QFETCH(bool, elide);
    const QFont font = AppTheme::font(size, QFont::Bold);
    auto draw = [&](bool kept) {
        QImage image(260, 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setLayoutDirection(painterDirection);
        p.setFont(font);
        p.setPen(QColor(0x11, 0x18, 0x27));
        if (kept) {
            PaintedText::drawLine(p, box, Qt::Alignment(alignment), text, direction, elide);
            return image;
        }
        // The reference cuts the text with Qt's own elidedText at the fractional width of the box,
        // so the kept line must place the dots at the same letter.
        const QString shown = elide ? QFontMetricsF(font).elidedText(text, Qt::ElideRight, box.width()) : text;
        // The drawText overload with plain flags follows the painter's layout direction. A
        // direction of its own can be given only through a QTextOption.
        if (direction != PaintedText::Direction::painter) {
            QTextOption option(Qt::Alignment{alignment});
            const bool rtl = direction == PaintedText::Direction::ofText && text.isRightToLeft();
            option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
            // QTextOption wraps at words by default, which would break a line that is too wide
            // instead of letting it run on.
            option.setWrapMode(QTextOption::NoWrap);
            p.drawText(box, shown, option);
        } else {
            p.drawText(box, alignment, shown);
        }
        return image;
    };
    for (int round = 0; round < 2; ++round) {  // the second from the kept line
        const QImage expected = draw(false);
        const QImage actual = draw(true);
        QVERIFY(expected != QImage(expected.size(), expected.format()));
        // Unlike the rounded boxes there is no tolerance here: a single differing pixel fails, as
        // a glyph moved by a fraction would blur its edges.
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differing += expected.pixel(x, y) != actual.pixel(x, y);
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
    // The advance is that of the full text, even in rows where the drawn line was cut.
    QCOMPARE(PaintedText::advance(font, text), QFontMetricsF(font).horizontalAdvance(text));
}

// The Q_OBJECT class is defined in a .cpp, so its moc file has to be included after the class.
QTEST_MAIN(TestSharedComponents)
#include "tst_shared_components.moc"
