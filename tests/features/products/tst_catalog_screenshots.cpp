// The catalog's screens at the two window sizes, against the demo shop: each must come up with
// its content with no text cut along its top or foot, and with VORTELAN_SCREENS_DIR set each is
// saved as a picture to look at.
#include "features/categories/presentation/views/categories_view.h"
#include "features/categories/presentation/views/category_form_view.h"
#include "features/products/presentation/views/product_details_view.h"
#include "features/products/presentation/views/product_form_view.h"
#include "features/products/presentation/views/products_view.h"
#include "core/widgets/app_search_bar.h"
#include "features/products/presentation/widgets/product_card.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/side_panel.h"
#include "support/accessibility_probe.h"
#include "support/catalog_screen_fixture.h"

#include <QBuffer>
#include <QLineEdit>
#include <QPainter>
#include <QtTest>

namespace {
// A few products get pictures, drawn here, so the thumbnails show.
void givePictures(TestBackend &backend)
{
    // Five colours serve eight products: id % 5 gives 1, 2, 3, 4, 0, 1, 2, 3, so products 1 and 6
    // share a colour and are told apart by the width of their ellipse.
    const QColor colors[] = {QColor(0xF5, 0x9E, 0x0B), QColor(0x05, 0x96, 0x69), QColor(0x1D, 0x4E, 0xD8),
                             QColor(0xEF, 0x44, 0x44), QColor(0x7C, 0x3A, 0xED)};
    for (int id = 1; id <= 8; ++id) {
        QImage image(320, 240, QImage::Format_RGB32);
        image.fill(colors[id % 5].lighter(150));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(colors[id % 5]);
        p.setPen(Qt::NoPen);
        // The horizontal radius runs from 74 for id 1 to 102 for id 8. Around x = 160 the widest
        // shape covers 58 to 262, so it stays inside the 320 pixel image.
        p.drawEllipse(QPointF(160, 120), 70 + id * 4, 70);
        // Painting is finished before the image is encoded, so the JPEG holds the whole drawing.
        p.end();
        QByteArray bytes;
        // The buffer writes into bytes, which must outlive it; after save() the array holds the
        // encoded file that is stored below.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 85);
        const QString address = backend.storeFile(QStringLiteral("products"), QStringLiteral("p%1.jpg").arg(id), bytes,
                                                  "image/jpeg");
        // The address goes straight into the shop's record, so this has to run before a view loads
        // its products, or the view would have read them without pictures.
        backend.shop().update("products", id, {{"image", address.toStdString()}});
    }
}

// Painted texts of the shown windows cut along their top or foot, one line each.
QString cutTexts()
{
    // The texts are joined into one string, so an empty result means nothing was cut and callers
    // need just isEmpty().
    const QString cut = a11y::cutTexts(a11y::shownWindows()).join(QStringLiteral("; "));
    // QVERIFY2 in the callers has a fixed message, so the cut texts themselves are logged here,
    // just before the check fails.
    if (!cut.isEmpty())
        qWarning().noquote() << "cut:" << cut;
    return cut;
}

// Makes the last part of a picture's name, such as 1280x800, so that the two rows of a test don't
// save over each other.
QString sizeName(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}
} // namespace

// Each test runs once per window size and builds its own CatalogScreenFixture, so a shop emptied
// or taken offline in one run is not seen by the next. A step shows a view, waits for bodyName()
// to reach the expected body, pauses, then saves the picture; screens() also looks for cut texts.
class TestCatalogScreenshots : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screens_data()
    {
        QTest::addColumn<QSize>("size");
        // The two widths lie on either side of the 1100 limit in screens(): 1280 is expected to
        // show the products as a grid, 960 as a list.
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    void screens()
    {
        QFETCH(QSize, size);
        CatalogScreenFixture f(size);
        givePictures(f.backend());
        const QString tag = sizeName(size);

        auto *categories = f.show(new CategoriesView);
        QTRY_COMPARE_WITH_TIMEOUT(categories->bodyName(), QStringLiteral("list"), 10000);
        // The body can be in place before its last layout and paint events have run; the pause
        // lets the event loop handle them before the picture is taken.
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("categories_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");

        categories->_goToForm();
        // The form may open as a dialog or as a page of the navigator, and the wait accepts
        // either. Closing it below has to make the same distinction: reject() for a dialog, pop()
        // for a page.
        QTRY_VERIFY(CatalogScreenFixture::visibleDialog() || f.topPage()->objectName() == QLatin1String("category_form"));
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(true), QStringLiteral("category_form_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");
        if (QDialog *dialog = CatalogScreenFixture::visibleDialog())
            dialog->reject();
        else
            f.navigator()->pop();
        QTest::qWait(50);

        auto *products = f.show(new ProductsView);
        const bool desktop = size.width() >= 1100;
        const QString body = desktop ? QStringLiteral("grid") : QStringLiteral("list");
        QTRY_COMPARE_WITH_TIMEOUT(products->bodyName(), body, 10000);
        QTest::qWait(1500);  // the pictures
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("products_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");

        if (desktop) {
            // The cast gives null if no card exists for index 1, and the check below then ends the
            // test before the pointer is used.
            auto *card = qobject_cast<ProductCard *>(products->grid()->widgetForIndex(1));
            QVERIFY(card);
            // The card's signal is emitted directly in place of a mouse click, so the step doesn't
            // depend on where the card lies.
            Q_EMIT card->activated(card->product());
            // The comparison is repeated until the width is exactly 380, so a panel that is still
            // opening is waited for.
            QTRY_COMPARE(products->sidePanel()->currentWidth(), 380);
            QTest::qWait(1000);
            CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("products_panel_") + tag);
            QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");
            products->select(std::nullopt);
        }

        products->_navigateToAdd();
        QTRY_VERIFY(CatalogScreenFixture::visibleDialog() || f.topPage()->objectName() == QLatin1String("product_form"));
        QTest::qWait(800);
        CatalogScreenFixture::saveScreenshot(f.grab(true), QStringLiteral("product_form_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");
        if (QDialog *dialog = CatalogScreenFixture::visibleDialog())
            dialog->reject();
        else
            f.navigator()->pop();
        QTest::qWait(50);

        // The card must come from the body in use at this size, since that is the one whose
        // widgets were waited for above.
        auto *list = desktop ? products->grid() : products->list();
        // This card is read again for the edit form below, after the details page has come and
        // gone, so the products view that holds it has to stay alive until then.
        auto *card = qobject_cast<ProductCard *>(list->widgetForIndex(2));
        QVERIFY(card);
        auto *details = f.show(new ProductDetailsView(card->product(), false));
        QTest::qWait(1200);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("product_details_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");
        Q_UNUSED(details);

        // The details page is taken off first, so the edit form doesn't open on top of it.
        f.navigator()->pop();
        auto *form = f.show(new ProductFormView(card->product()));
        QTest::qWait(1200);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("product_form_edit_") + tag);
        QVERIFY2(cutTexts().isEmpty(), "a painted text is cut (see the lines above)");
        Q_UNUSED(form);
    }

    void emptyStates_data() { screens_data(); }

    void emptyStates()
    {
        QFETCH(QSize, size);
        CatalogScreenFixture f(size);
        const QString tag = sizeName(size);

        // a search that finds nothing
        auto *products = f.show(new ProductsView);
        // Whatever body the first load ends in will do; it just has to be over before the search
        // is typed.
        QTRY_VERIFY_WITH_TIMEOUT(products->bodyName() != QLatin1String("loading"), 10000);
        // setText() would not emit textEdited, so a search bar listening for typing could miss the
        // text.
        products->searchBar()->lineEdit()->insert(QStringLiteral("لا يوجد منتج بهذا الاسم"));  // as typed
        QTRY_COMPARE_WITH_TIMEOUT(products->bodyName(), QStringLiteral("empty"), 10000);
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("products_empty_") + tag);
        f.navigator()->pop();

        // a shop without categories
        f.backend().shop().collection("categories") = nlohmann::json::array();
        // The view is made after the collection was emptied, so its first load already finds no
        // categories.
        auto *categories = f.show(new CategoriesView);
        QTRY_COMPARE_WITH_TIMEOUT(categories->bodyName(), QStringLiteral("empty"), 10000);
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("categories_empty_") + tag);
        f.navigator()->pop();
    }

    void errorStates_data() { screens_data(); }

    void errorStates()
    {
        // the back end unreachable and nothing readable in the cache: each screen's error, with its retry
        QFETCH(QSize, size);
        CatalogScreenFixture f(size);
        const QString tag = sizeName(size);
        // Going offline is not enough for an error, because the products repository then answers
        // from the cache. Both sources have to fail before the views are shown.
        f.catalog().breakCache();
        f.catalog().goOffline(QStringLiteral("/api/products"));
        f.catalog().goOffline(QStringLiteral("/api/categories"));

        auto *products = f.show(new ProductsView);
        QTRY_COMPARE_WITH_TIMEOUT(products->bodyName(), QStringLiteral("error"), 15000);
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("products_error_") + tag);
        f.navigator()->pop();

        auto *categories = f.show(new CategoriesView);
        QTRY_COMPARE_WITH_TIMEOUT(categories->bodyName(), QStringLiteral("error"), 15000);
        QTest::qWait(100);
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("categories_error_") + tag);
    }
};

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it.
QTEST_MAIN(TestCatalogScreenshots)
#include "tst_catalog_screenshots.moc"
