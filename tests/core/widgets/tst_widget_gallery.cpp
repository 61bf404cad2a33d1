// Every shared component together in one right-to-left window, as a check of their reading
// order and a picture to look at: set VORTELAN_GALLERY_PNG to a file name to save a screenshot.
#include "core/widgets/app_bar_add_button.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/asset_image_loader.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/error_state.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/loading_placeholder.h"
#include "core/widgets/pagination_loader.h"
#include "core/widgets/stat_card.h"
#include "core/widgets/status_badge.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "kit/ui/pull_to_refresh.h"
#include "kit/ui/screen_scale.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPicture>
#include <QStyle>
#include <QtTest>

using namespace std::chrono_literals;

// Qt Test runs the private slots in the order they are declared, with initTestCase first, and
// repeats a slot for each row added by the slot of the same name ending in _data. The theme, the
// layout direction and the notification durations are set once for the whole process, so the later
// slots depend on initTestCase having run.
class TestWidgetGallery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gallery_data();
    void gallery();
    void everyIconDrawsSomething();
    void aKeptIconLooksAsItsDrawing_data();
    void aKeptIconLooksAsItsDrawing();
    void theStyleArrowsPointAsNamed_data();
    void theStyleArrowsPointAsNamed();
};

void TestWidgetGallery::initTestCase()
{
    // The theme goes in before any widget is made, because direction and font are application-wide
    // and the tests below take them for granted. If a check here fails, Qt Test runs none of the
    // test functions.
    QVERIFY(AppTheme::install(*qApp));
    QCOMPARE(QApplication::layoutDirection(), Qt::RightToLeft);
    QCOMPARE(QApplication::font().family(), QStringLiteral("Cairo"));
    // A minute outlasts the usual waits in gallery(), so the notifications are still on screen
    // when the picture is taken.
    setAppNotificationDuration(60s);
    setAppSnackBarDuration(60s);
}

void TestWidgetGallery::gallery_data()
{
    // The column name must match the QFETCH in gallery(), and so must the type. Each row runs
    // gallery() anew, with its own window and its own picture.
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("960x700") << QSize(960, 700);
}

void TestWidgetGallery::gallery()
{
    QFETCH(QSize, size);
    // The scale gets the size before the first component is built, so that anything read from it
    // during construction fits this row and not the row before.
    ScreenScale::instance().setWindowSize(size);

    // The window lives on the stack and comes to own the widgets placed in its layouts. They go
    // with it at the end of the slot, also when a failed check returns early.
    QWidget window;
    window.setAutoFillBackground(true);
    auto *page = new QVBoxLayout(&window);
    page->setContentsMargins(0, 0, 0, 0);

    auto *bar = new AppGradientBar(QStringLiteral("المنتجات"), true, AppGradientBar::darkGradient());
    bar->addActionWidget(new AppBarAddButton({}));
    page->addWidget(bar);

    auto *body = new QGridLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setHorizontalSpacing(16);
    body->setVerticalSpacing(10);
    // The stretch factor of 1 gives the body all the height that the bar leaves over.
    page->addLayout(body, 1);

    // first column (on the right): the figures and the entry components
    auto *search = new AppSearchBar(QStringLiteral("ابحث عن منتج بالاسم أو الباركود..."), {});
    // The search bar spans both columns of row 0. Column 0 is the right-hand one because a grid
    // layout is mirrored in a right-to-left application.
    body->addWidget(search, 0, 0, 1, 2);
    auto *cards = new QHBoxLayout;
    cards->addWidget(new StatCard(QStringLiteral("مبيعات اليوم"), QStringLiteral("1,250.5"), QStringLiteral("$"),
                                  AppIcon::trendingUp, AppColors::green, AppColors::greenTint));
    cards->addWidget(new StatCard(QStringLiteral("المدينون"), QStringLiteral("12"), QStringLiteral("عميل"),
                                  AppIcon::people, AppColors::red, AppColors::redTint));
    cards->addWidget(new StatCard(QStringLiteral("قيمة المخزون"), QStringLiteral("98,765,432.1"), QStringLiteral("$"),
                                  AppIcon::inventory, AppColors::amber, QColor(0xFE, 0xF3, 0xC7)));
    body->addLayout(cards, 1, 0);

    auto *badges = new QHBoxLayout;
    badges->addWidget(new StatusBadge(QStringLiteral("مدفوعة"), AppColors::green, AppColors::greenTint));
    badges->addWidget(new StatusBadge(QStringLiteral("غير مدفوعة"), AppColors::red, AppColors::redTint));
    badges->addWidget(new StatusBadge(QStringLiteral("جزئية"), QColor(0xD9, 0x77, 0x06), QColor(0xFE, 0xF3, 0xC7)));
    // The stretch takes the spare width, so the badges keep their natural size at the right edge
    // instead of being spread over the column.
    badges->addStretch(1);
    body->addLayout(badges, 2, 0);

    auto *name = new AppTextField(QStringLiteral("اسم المنتج"), QStringLiteral("مثال: سكر أبيض ١ كغ"));
    body->addWidget(name, 3, 0);
    auto *phone = new AppTextField(QStringLiteral("رقم الهاتف"), QStringLiteral("09xxxxxxxx"));
    phone->lineEdit()->setText(QStringLiteral("0933"));
    phone->setErrorText(QStringLiteral("رقم الهاتف غير صالح"));
    body->addWidget(phone, 4, 0);

    auto *toggle = new CurrencyToggle(false, {}, AppColors::amber);
    body->addWidget(toggle, 5, 0);
    auto *syp = new QLineEdit;
    auto *rate = new QLineEdit;
    auto *sypRow = new SypInputRow(syp, rate, AppColors::amber);
    body->addWidget(sypRow, 6, 0);
    // The figures are typed key by key rather than set with setText, because a line edit emits
    // textEdited only for a user's edits. The check near the end expects these seven digits back
    // with separators.
    QTest::keyClicks(syp, QStringLiteral("1500000"));
    QTest::keyClicks(rate, QStringLiteral("14500"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new AppPrimaryButton(QStringLiteral("حفظ البيانات"), {}));
    buttons->addWidget(new AppPrimaryButton(QStringLiteral("حفظ البيانات"), {}, true));
    body->addLayout(buttons, 7, 0);
    body->addWidget(new LoadingPlaceholder(QStringLiteral("جاري تحميل التصنيفات..."), AppColors::amber), 8, 0);

    // second column (on the left): the states, a list with pull-to-refresh and the logo
    auto *states = new QHBoxLayout;
    states->addWidget(new EmptyState(QStringLiteral("لا توجد فواتير بعد"), AppIcon::receipt));
    states->addWidget(new ErrorState(QStringLiteral("تأكد من اتصالك بالإنترنت."), {}));
    // The left column shares the rows of the right one: the states cover rows 1 to 3, the list
    // rows 4 to 6, the pagination loader row 7 and the logos row 8. A row added on the right means
    // moving these numbers too.
    body->addLayout(states, 1, 1, 3, 1);
    auto *list = new QListWidget;
    for (const QString &row : {QStringLiteral("أحمد محمود — 120.5 $"), QStringLiteral("سلمى خليل — 45.0 $"),
                               QStringLiteral("متجر النور — 0.0 $")})
        list->addItem(row);
    // The list is handed to the pull-to-refresh widget, and it is that widget, not the list, which
    // goes into the grid.
    auto *pull = new PullToRefresh(list);
    body->addWidget(pull, 4, 1, 3, 1);
    body->addWidget(new PaginationLoader(AppColors::blue), 7, 1);
    auto *logos = new QHBoxLayout;
    logos->addWidget(new AssetImageLoader(QStringLiteral("assets/images/logo.png"), 64, 64));
    logos->addWidget(new AssetImageLoader(QStringLiteral("assets/images/photo_2026-06-17_14-55-21.jpg"), 96, 64));
    logos->addWidget(new AssetImageLoader(QStringLiteral("assets/images/missing.png"), 64, 64));
    logos->addStretch(1);
    body->addLayout(logos, 8, 1);
    // This has to be registered before the debug message is printed, which is why it stands ahead
    // of the event loop's first turn. Qt Test also fails the test if an expected message never
    // comes, so the line proves that the missing picture was reported.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^AssetImageLoader: not found at .*missing\\.png$")));

    window.resize(size);
    window.show();
    // Positions are only final once the window is shown and its layouts have run, so every
    // geometry check comes after this wait.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    pull->refresh();
    showAppSnackBar(&window, QStringLiteral("تم حفظ الفاتورة بنجاح"));
    showAppSnackBar(&window, QStringLiteral("فشل الاتصال بالخادم، حاول مرة أخرى"), true);
    // let the notifications settle (their fade ends by dropping its effect) and the images load
    for (QObject *child : window.children())
        if (child->objectName() == QLatin1String("appNotification"))
            QTRY_VERIFY(!static_cast<QWidget *>(child)->graphicsEffect());
    // findChildren searches the whole tree, as the loaders sit deeper than the window's direct
    // children. Each image gets its own QTRY_VERIFY timeout, and the missing one has to stop
    // loading as well.
    for (AssetImageLoader *image : window.findChildren<AssetImageLoader *>())
        QTRY_VERIFY(!image->isLoading());

    // reading order right to left
    QVERIFY(search->mapTo(&window, QPoint(0, 0)).x() + search->width() > size.width() / 2);
    // x() counts from the parent's left edge, so the larger value is further right and is read
    // first.
    QVERIFY(toggle->usdButton()->x() > toggle->sypButton()->x());
    // The two fields are mapped to the window first, so the comparison holds even if they have
    // different parents.
    QVERIFY(syp->mapTo(&window, QPoint(0, 0)).x() > rate->mapTo(&window, QPoint(0, 0)).x());
    auto *searchIcon = search->findChild<IconView *>();
    QVERIFY(searchIcon->x() > search->lineEdit()->x());
    QCOMPARE(syp->text(), QStringLiteral("1,500,000"));

    // The size goes into the name so that the rows do not overwrite each other: gallery.png
    // becomes gallery_1280x800.png and gallery_960x700.png. The name has to contain .png for this
    // to work.
    if (const QByteArray out = qgetenv("VORTELAN_GALLERY_PNG"); !out.isEmpty()) {
        QString file = QString::fromLocal8Bit(out);
        file.replace(QStringLiteral(".png"), QStringLiteral("_%1x%2.png").arg(size.width()).arg(size.height()));
        QVERIFY(window.grab().save(file));
    }
}

void TestWidgetGallery::everyIconDrawsSomething()
{
    // The loops over icons run from 0 to this enumerator and rely on the values having no gaps. An
    // icon added after shoppingBag is only covered once this bound, and the one in
    // aKeptIconLooksAsItsDrawing, is moved.
    const int last = int(AppIcon::shoppingBag);
    const int cell = 64;
    const int columns = 10;
    // The height is the number of icons divided by ten and rounded up: last = 9 gives 19 / 10 = 1
    // row, last = 10 gives 20 / 10 = 2 rows.
    QImage sheet(columns * cell, ((last + columns) / columns) * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sheetPainter(&sheet);
    for (int i = 0; i <= last; ++i) {
        const auto icon = AppIcon(i);
        QImage one(cell, cell, QImage::Format_ARGB32_Premultiplied);
        one.fill(Qt::transparent);
        {
            // The inner block ends this painter before the pixels are read and the image is copied
            // to the sheet.
            QPainter p(&one);
            AppIcons::paint(&p, QRectF(8, 8, 48, 48), icon, AppColors::ink);
        }
        // On a transparent ground the alpha value alone tells ink from background. More than 40 of
        // the 4096 pixels must be over half opaque, which a blank drawing or a few stray dots
        // cannot reach.
        int inked = 0;
        for (int x = 0; x < cell; ++x)
            for (int y = 0; y < cell; ++y)
                inked += qAlpha(one.pixel(x, y)) > 128;
        QVERIFY2(inked > 40, qPrintable(QStringLiteral("icon %1 is nearly blank").arg(i)));
        // Icon 23, for example, lands in column 3 and row 2, at x = 192 and y = 128.
        sheetPainter.drawImage((i % columns) * cell, (i / columns) * cell, one);
    }
    // directional icons mirror with the layout direction
    QImage rtl(cell, cell, QImage::Format_ARGB32_Premultiplied), ltr(cell, cell, QImage::Format_ARGB32_Premultiplied);
    rtl.fill(Qt::transparent);
    ltr.fill(Qt::transparent);
    {
        QPainter a(&rtl), b(&ltr);
        AppIcons::paint(&a, QRectF(0, 0, cell, cell), AppIcon::arrowBack, Qt::black, Qt::RightToLeft);
        AppIcons::paint(&b, QRectF(0, 0, cell, cell), AppIcon::arrowBack, Qt::black, Qt::LeftToRight);
    }
    // (compared loosely: the antialiased edges of a mirrored drawing differ by a shade)
    const QImage mirrored = ltr.mirrored(true, false);
    int differing = 0, inkedRtl = 0;
    for (int x = 0; x < cell; ++x)
        for (int y = 0; y < cell; ++y) {
            // A pixel counts as different only when its alpha is off by more than 96 of 255, so
            // soft edges pass while a stroke in the wrong place does not.
            differing += std::abs(qAlpha(rtl.pixel(x, y)) - qAlpha(mirrored.pixel(x, y))) > 96;
            inkedRtl += qAlpha(rtl.pixel(x, y)) > 128;
        }
    QVERIFY(inkedRtl > 40);
    // The allowance grows with the drawing: with 300 inked pixels, 29 may differ and 30 fail. The
    // check before it guarantees a bound of at least 4, and keeps two blank images from passing as
    // equal.
    QVERIFY2(differing < inkedRtl / 10, qPrintable(QString::number(differing)));
    // and the start arrow points right in a right-to-left layout: more ink at its right tip
    QVERIFY(qAlpha(rtl.pixel(cell * 19 / 24, cell / 2)) > 128);
    // The sheet's painter is closed first, so that the drawing is finished when the image is
    // saved.
    sheetPainter.end();
    if (const QByteArray out = qgetenv("VORTELAN_GALLERY_PNG"); !out.isEmpty())
        QVERIFY(sheet.save(QString::fromLocal8Bit(out).replace(QStringLiteral(".png"), QStringLiteral("_icons.png"))));
}

// An icon on screen is copied from a picture kept of it: it must look as the icon drawn anew (a
// recorded drawing, which is never kept, played back), at any size, any place between two pixels
// and in either direction, and a second colour or direction at the same place is not the first.
void TestWidgetGallery::aKeptIconLooksAsItsDrawing_data()
{
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("24 px on whole pixels") << QRectF(4, 4, 24, 24) << Qt::RightToLeft;
    QTest::newRow("18 px between pixels") << QRectF(5.3, 6.7, 18, 18) << Qt::RightToLeft;
    QTest::newRow("a wide box, left to right") << QRectF(2.5, 3, 40, 20) << Qt::LeftToRight;
    QTest::newRow("48 px") << QRectF(0, 0, 48, 48) << Qt::LeftToRight;
}

void TestWidgetGallery::aKeptIconLooksAsItsDrawing()
{
    QFETCH(QRectF, rect);
    QFETCH(Qt::LayoutDirection, direction);
    // Draws one icon on white with the row's rectangle and direction. With kept set it paints
    // straight onto the image; otherwise it goes through a QPicture, which gives the reference to
    // compare with.
    const auto drawn = [&](AppIcon icon, const QColor &colour, bool kept) {
        QImage image(56, 56, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (kept) {
            AppIcons::paint(&painter, rect, icon, colour, direction);
        } else {
            QPicture recorded;
            QPainter recorder(&recorded);
            AppIcons::paint(&recorder, rect, icon, colour, direction);
            // The recording must be ended before it is played back, as the picture is complete
            // only then.
            recorder.end();
            painter.drawPicture(0, 0, recorded);
        }
        return image;
    };
    for (int i = 0; i <= int(AppIcon::shoppingBag); ++i) {
        const auto icon = AppIcon(i);
        const QImage fresh = drawn(icon, AppColors::ink, false);
        for (int round = 0; round < 2; ++round) {  // made, then copied from what was kept
            const QImage kept = drawn(icon, AppColors::ink, true);
            int differing = 0;
            for (int y = 0; y < fresh.height(); ++y)
                for (int x = 0; x < fresh.width(); ++x)
                    differing += std::abs(qGray(fresh.pixel(x, y)) - qGray(kept.pixel(x, y))) > 24;
            // Two of the 3136 pixels may be off by more than 24 grey levels, which leaves room for
            // rounding at an edge but not for a shifted or blurred icon.
            QVERIFY2(differing <= 2, qPrintable(QStringLiteral("icon %1: %2 pixels differ").arg(i).arg(differing)));
        }
    }
    // the same place in another colour is that colour
    drawn(AppIcon::add, Qt::red, true);
    // The red icon was painted just before at the same place and size, so a kept picture looked up
    // without its colour would come back red here.
    const QImage blue = drawn(AppIcon::add, Qt::blue, true);
    int blueInk = 0, redInk = 0;
    for (int y = 0; y < blue.height(); ++y)
        for (int x = 0; x < blue.width(); ++x) {
            const QRgb pixel = blue.pixel(x, y);
            // Only nearly pure colour counts. An edge pixel half blue and half white is about
            // (128, 128, 255) and falls in neither group, and white itself is in neither.
            blueInk += qBlue(pixel) > 200 && qRed(pixel) < 80;
            redInk += qRed(pixel) > 200 && qBlue(pixel) < 80;
        }
    QVERIFY(blueInk > 20);
    QCOMPARE(redInk, 0);
    // and the other direction points the other way
    const Qt::LayoutDirection other = direction == Qt::RightToLeft ? Qt::LeftToRight : Qt::RightToLeft;
    drawn(AppIcon::arrowBack, AppColors::ink, true);
    // The call before this one leaves a kept picture behind, so this image is the copy that must
    // not be handed out for the other direction.
    const QImage one = drawn(AppIcon::arrowBack, AppColors::ink, true);
    QImage turned(56, 56, QImage::Format_ARGB32_Premultiplied);
    turned.fill(Qt::white);
    {
        QPainter painter(&turned);
        // Painted directly because drawn() is tied to the row's own direction. Rectangle, colour
        // and icon are the same as above, so direction is the only thing that differs.
        AppIcons::paint(&painter, rect, AppIcon::arrowBack, AppColors::ink, other);
    }
    QVERIFY(one != turned);
}

void TestWidgetGallery::theStyleArrowsPointAsNamed_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("arrow");
    QTest::addColumn<bool>("pointsLeft");
    QTest::newRow("left") << QStyle::SP_ArrowLeft << true;
    QTest::newRow("right") << QStyle::SP_ArrowRight << false;
}

// The style's own arrows (a calendar's months, a file dialog's back and forward) point the way
// they are named in a right-to-left application too.
void TestWidgetGallery::theStyleArrowsPointAsNamed()
{
    QFETCH(QStyle::StandardPixmap, arrow);
    QFETCH(bool, pointsLeft);
    // No style option or widget is passed, so the only direction the style can go by is the
    // application's, which is right-to-left since initTestCase.
    const QIcon icon = QApplication::style()->standardIcon(arrow);
    QVERIFY(!icon.isNull());
    const QImage image = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
    // the mean column of the ink in a band of rows: a chevron's tip is the middle band
    const auto meanColumn = [&image](int fromRow, int toRow) {
        double sum = 0;
        int count = 0;
        for (int y = fromRow; y < toRow; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128) {
                    sum += x;
                    ++count;
                }
        // Real means are never negative, so -1 marks a band without ink.
        return count ? sum / count : -1.0;
    };
    const int h = image.height();
    // The bands are fractions of the height because the pixmap need not come out at 48 pixels. At
    // 48, the tip is rows 22 to 25 and the arms are rows 0 to 17 and 30 to 47.
    const double tip = meanColumn(h * 11 / 24, h * 13 / 24);
    const double arms = (meanColumn(0, h * 9 / 24) + meanColumn(h * 15 / 24, h)) / 2;
    QVERIFY(tip >= 0 && arms >= 0);
    // The tip must lie more than 3 pixels to the named side of the arms. For the left arrow, a tip
    // at 18 with arms at 24 passes, since 18 is less than 21.
    QVERIFY2(pointsLeft ? tip < arms - 3 : tip > arms + 3,
             qPrintable(QStringLiteral("tip at %1, arms at %2").arg(tip).arg(arms)));
}

// Makes the QApplication that qApp refers to in initTestCase. The moc output is included below it
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWidgetGallery)
#include "tst_widget_gallery.moc"
