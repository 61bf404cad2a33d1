// The products screen, its side panel, the details page and the product form on the test back end.
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/image_picker.h"
#include "core/widgets/loading_placeholder.h"
#include "core/widgets/network_image_view.h"
#include "core/widgets/ui_helpers.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/products/presentation/views/product_details_view.h"
#include "features/products/presentation/views/product_form_view.h"
#include "features/products/presentation/views/products_view.h"
#include "features/products/presentation/widgets/category_search_field.h"
#include "features/products/presentation/widgets/product_card.h"
#include "features/products/presentation/widgets/product_picture_area.h"
#include "features/products/presentation/widgets/product_side_panel.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/side_panel.h"
#include "support/accessibility_probe.h"
#include "support/backend_fixture.h"
#include "support/button_text.h"
#include "support/catalog_screen_fixture.h"
#include "support/json_checks.h"

#include <QAccessibleActionInterface>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

// Registers the JSON type with Qt's meta type system, so that the test tables below can have a
// "product" column of raw JSON: QTest::addColumn stores the type of a column and QFETCH checks it
// when it reads the value back.
Q_DECLARE_METATYPE(nlohmann::json)

namespace {
// Both the list (GET) and a new product (POST) use exactly this path; an existing product appends
// its id, as in "/api/products/4". The helpers below compare whole paths, so counting on kPath
// leaves out the requests for single products.
const QString kPath = QStringLiteral("/api/products");

// Returns null when the list has no widget for the index or holds another kind of widget there.
// Most callers use the result at once, so they first wait until bodyName() reports the grid or the
// list; a loop over all the indexes has to check for null.
ProductCard *cardAt(LazyListView *list, int index)
{
    return qobject_cast<ProductCard *>(list->widgetForIndex(index));
}

// Scripts the answer to a GET of the product list: status 200 with the given JSON as its body,
// held back for delayMs. A delay lets a test make an earlier request finish after a later one.
void answerWith(TestBackend &backend, const nlohmann::json &body, int delayMs = 0)
{
    Fault fault;
    fault.status = 200;
    fault.body = QByteArray::fromStdString(body.dump());
    fault.delayMs = delayMs;
    backend.script("GET", kPath, fault);
}

// Counts over everything the back end has recorded in this test, the loads made while the screen
// was opening included. Callers therefore take a count before they act and compare against it, for
// example before + 1 after one delete.
int requestsWith(TestBackend &backend, const QByteArray &method, const QString &path)
{
    int count = 0;
    for (const HttpRequest &request : backend.requests())
        count += request.method == method && request.path == path ? 1 : 0;
    return count;
}

// Walks the record backwards, so the newest POST to the path wins when a form was sent more than
// once. The request is returned as a copy, and nullopt means that there was no such POST.
std::optional<HttpRequest> lastPost(TestBackend &backend, const QString &path)
{
    const auto &requests = backend.requests();
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->method == "POST" && it->path == path)
            return *it;
    }
    return std::nullopt;
}

// Waits up to 5 seconds for the named dialog and then looks for the button inside it. It uses
// qWaitFor because the QTRY macros return without a value and so fit only void functions. Null
// means either that the dialog never came or that it has no such button, so callers verify the
// result before they click.
QPushButton *dialogButton(const QString &dialogName, const QString &buttonName)
{
    QDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = CatalogScreenFixture::visibleDialog(dialogName)) != nullptr; }, 5000))
        return nullptr;
    return dialog->findChild<QPushButton *>(buttonName);
}

// The file dialog is a window of its own that the test has no pointer to, so it is searched for
// among all widgets of the application. Hidden dialogs are passed over, and null means that none
// is showing yet, which lets callers poll this with QTRY_VERIFY.
QFileDialog *fileDialog()
{
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Finds the product form wherever the window size puts it: inside the "page_dialog" dialog in a
// wide window, or as the top page in a narrow one. While a page dialog is visible only that dialog
// is searched, so the result can be null until the form has been built; callers poll for it.
ProductFormView *formIn(CatalogScreenFixture &f)
{
    if (QDialog *dialog = CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog")))
        return dialog->findChild<ProductFormView *>();
    return qobject_cast<ProductFormView *>(f.topPage());
}
} // namespace

// A test that needs a screen builds its own CatalogScreenFixture, so products changed or deleted
// in one test do not reach the next. The usual path is to show a view, wait for its body or for
// the form to stop being dimmed, act on the widgets, then check the widgets as well as the
// requests the back end recorded. Waiting first matters, because the cards and categories come
// from answers that arrive later. A slot ending in _data supplies the rows for the slot of the
// same name.
class TestProductsView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once before the first test, so the durations hold for the whole class.
    void initTestCase()
    {
        // The longest wait for a notice in these tests is 15 seconds. At 60 seconds a notice is
        // still on screen when hasNotice() looks for it, even on a slow machine.
        setAppNotificationDuration(60s);
        setAppSnackBarDuration(60s);
    }

    void listOrGridByTheWindowClass_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("body");
        // The choice follows the size of the window: 1280 wide gives the grid and 1000 wide gives
        // the list. Many tests below pick one of these two sizes just to get one of the two
        // layouts.
        QTest::newRow("desktop") << QSize(1280, 800) << "grid";
        QTest::newRow("narrow") << QSize(1000, 700) << "list";
    }

    void listOrGridByTheWindowClass()
    {
        QFETCH(QSize, size);
        QFETCH(QString, body);
        CatalogScreenFixture f(size);
        auto *view = f.show(new ProductsView);
        // The body changes once the first page has arrived, so this wait has to come before the
        // first card is read.
        QTRY_COMPARE(view->bodyName(), body);
        LazyListView *shown = body == QLatin1String("grid") ? view->grid() : view->list();
        ProductCard *card = cardAt(shown, 0);
        QCOMPARE(card->objectName(), QStringLiteral("product_1"));
        QCOMPARE(card->accessibleName(), QStringLiteral("أرز بسمتي النخبة صغير"));
        QCOMPARE(card->priceText(), QStringLiteral("$ 26.68"));
        QCOMPARE(card->quantityText(), QStringLiteral("50 قطعة"));
        QCOMPARE(card->categoryText(), QStringLiteral("مواد غذائية"));
        QVERIFY(shown->footer()->isVisible() || shown->isFooterVisible());  // more may follow
        // chips: "الكل" and the ten categories, "الكل" selected
        const QList<QPushButton *> chips = view->chipRow()->findChildren<QPushButton *>();
        // The ten categories of the test shop plus the chip that stands for all of them.
        QCOMPARE(chips.size(), 11);
        QVERIFY(chips.front()->isChecked());
        QCOMPARE(chips.front()->text(), QStringLiteral("الكل"));
        QVERIFY(view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_10")));
        // The floating button is found in both layouts, but it may show only beside the list. In
        // the grid layout adding goes through the "products_add" button instead.
        auto *fab = view->findChild<FloatingActionButton *>(QStringLiteral("products_add_fab"));
        QCOMPARE(fab->isVisible(), body == QLatin1String("list"));
        // scrolled to the end, the next page comes
        shown->verticalScrollBar()->setValue(shown->verticalScrollBar()->maximum());
        // Reaching the end of the scroll range is what asks for more products. The count has to
        // grow to at least 20, and the last request must then have been for page 2 and not for a
        // later one.
        QTRY_VERIFY(shown->count() >= 20);
        QCOMPARE(f.backend().lastRequestTo(kPath)->queryValue(QStringLiteral("page")), QStringLiteral("2"));
    }

    void theGridLosesAColumnWhenThePanelOpens()
    {
        CatalogScreenFixture f(QSize(1280, 800));
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        // The column count follows the width left for the grid. With four columns 1280 gives about
        // 320 to each; the open panel takes 380 and leaves 900, which is 300 each for three
        // columns, where four would get only 225.
        QCOMPARE(view->grid()->columnCount(), 4);  // 1280 wide
        // Emits the card's signal directly instead of sending a mouse click, so the test depends
        // on what the view does with an activated product and not on where the card lies.
        Q_EMIT cardAt(view->grid(), 1)->activated(cardAt(view->grid(), 1)->product());
        QTRY_COMPARE(view->sidePanel()->currentWidth(), 380);
        // The body stays a grid although 900 is narrower than the 1000 wide window that shows a
        // list: the panel changes the columns, not the kind of body.
        QTRY_COMPARE(view->grid()->columnCount(), 3);  // 900 left
        QVERIFY(cardAt(view->grid(), 1)->isSelected());
        QVERIFY(!cardAt(view->grid(), 0)->isSelected());
        QCOMPARE(view->panelContent()->sellPriceText(), QStringLiteral("$ 16.31"));
        // Closing has to undo both effects of opening: the panel goes back to width 0, which
        // returns the fourth column, and the view forgets the selected product.
        view->panelContent()->findChild<QPushButton *>(QStringLiteral("product_panel_close"))->click();
        QTRY_COMPARE(view->sidePanel()->currentWidth(), 0);
        QTRY_COMPARE(view->grid()->columnCount(), 4);
        QVERIFY(!view->selectedProduct());
    }

    // A category chip toggled as a screen reader toggles it (the check box's "Toggle", which emits
    // no click) filters as a tap does; a click filters once.
    void aCategoryChipToggledThroughTheAccessibilityBusFilters_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("toggled") << false;
        QTest::newRow("clicked") << true;
    }
    void aCategoryChipToggledThroughTheAccessibilityBusFilters()
    {
        QFETCH(bool, byClick);
        CatalogScreenFixture f;
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        QPushButton *chip = nullptr;
        QTRY_VERIFY((chip = view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_2"))));
        // Lets the loads of the opening screen finish before they are counted. A load still on its
        // way would otherwise be taken for one caused by the chip.
        QTRY_COMPARE(BlocBase::runningHandlers(), 0);
        // This count also serves as an index. The requests are kept in order, so if 1 list request
        // went out before the chip was used, asked[1] is the first one that the chip caused.
        const int loads = requestsWith(f.backend(), "GET", kPath);
        if (byClick)
            QTest::mouseClick(chip, Qt::LeftButton);
        else
            QVERIFY(a11y::act(chip, QAccessibleActionInterface::toggleAction()));
        // The chip is looked up again on each try instead of reusing the earlier pointer, since
        // the row may have replaced its buttons when the filter changed.
        QTRY_VERIFY((chip = view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_2"))) && chip->isChecked());
        QTRY_COMPARE(BlocBase::runningHandlers(), 0);
        // one first page, of category 2 (a first page that leaves the grid unfilled may ask for
        // its next page behind it)
        std::vector<HttpRequest> asked;
        for (const HttpRequest &request : f.backend().requests()) {
            if (request.method == "GET" && request.path == kPath)
                asked.push_back(request);
        }
        // The copy in asked holds only the list requests, in the order they arrived, which is what
        // makes the index taken from loads valid. At least one request beyond the earlier ones is
        // needed before it is read.
        QVERIFY(int(asked.size()) > loads);
        QCOMPARE(asked[std::size_t(loads)].queryValue(QStringLiteral("page")), QStringLiteral("1"));
        QCOMPARE(asked[std::size_t(loads)].queryValue(QStringLiteral("category_id")), QStringLiteral("2"));
        // Requests after the first may only be further pages of the same category. A second
        // request for page 1 would mean that one click had filtered twice, once for the press and
        // once for the change of the check mark.
        for (std::size_t i = std::size_t(loads) + 1; i < asked.size(); ++i) {
            QCOMPARE(asked[i].queryValue(QStringLiteral("category_id")), QStringLiteral("2"));
            QVERIFY(asked[i].queryValue(QStringLiteral("page")) != QStringLiteral("1"));
        }
        // "الكل" no longer shows chosen
        QVERIFY(!view->chipRow()->findChildren<QPushButton *>().front()->isChecked());
    }

    void everyKeystrokeSearchesAndAStaleAnswerIsDropped()
    {
        CatalogScreenFixture f;
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        // A category is chosen first so that the end of the test can show that a search drops it.
        // Without this step the chip for all categories would be selected from the start and the
        // check would prove nothing.
        view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_2"))->click();
        QTRY_VERIFY(view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_2"))
                    && view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_2"))->isChecked());
        QTRY_COMPARE(f.backend().lastRequestTo(kPath)->queryValue(QStringLiteral("category_id")), QStringLiteral("2"));
        // the answer for the first letter is slow and arrives after the one for two letters
        answerWith(f.backend(), {{"data", {{{"id", 900}, {"name", "قديم"}}}}}, 400);
        // Taken before the first letter is typed. Three letters mean three searches, so answered +
        // 3 is the point at which the slow answer has been handled too; checking the grid any
        // earlier could pass just because that answer had not come yet.
        const int answered = f.backend().answeredCount(kPath);
        QLineEdit *field = view->searchBar()->lineEdit();
        field->setFocus();
        field->insert(QStringLiteral("أ"));  // a keystroke each
        field->insert(QStringLiteral("ر"));
        field->insert(QStringLiteral("ز"));
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        QTRY_VERIFY(f.backend().requestCount(kPath) >= 3);
        // the slow answer to the first letter has come and been handled
        QVERIFY(waitForAnswersHandled(f.backend(), kPath, answered + 3));
        QCOMPARE(field->text(), QStringLiteral("أرز"));
        // Product 900 exists only in the scripted slow answer, so a card with that name would mean
        // that an old answer had replaced the newer one. Indexes without a card are skipped.
        for (int i = 0; i < view->grid()->count(); ++i) {
            const ProductCard *card = cardAt(view->grid(), i);
            if (card)
                QVERIFY(card->objectName() != QLatin1String("product_900"));
        }
        // every search starts from every category: "الكل" is selected again
        QVERIFY(view->chipRow()->findChildren<QPushButton *>().front()->isChecked());
        // Choosing the chip for all categories must also show in the request: the category is left
        // out altogether instead of being sent with some value.
        QVERIFY(!f.backend().lastRequestTo(kPath)->queryValue(QStringLiteral("category_id")));
        // a pull (here: F5) reloads without the search but keeps the field's text
        QTest::keyClick(view->grid()->viewport(), Qt::Key_F5);
        QTRY_COMPARE(f.backend().lastRequestTo(kPath)->queryValue(QStringLiteral("search")), QString());
        QCOMPARE(field->text(), QStringLiteral("أرز"));
    }

    // "&" in a category's name is a letter on its chip, not a shortcut mark that disappears.
    void anAmpersandOnAChipShowsAsItself()
    {
        CatalogScreenFixture f;
        const qint64 id = 2;
        // The name is changed in the shop before the view is shown, so the first load of the
        // categories already brings the ampersand.
        QVERIFY(f.backend().shop().update("categories", id, {{"name", "شاي & قهوة"}}));
        auto *view = f.show(new ProductsView);
        QPushButton *chip = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((chip = view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_%1").arg(id))),
                                 15000);
        // what the button draws: "&&" is one "&", a lone "&" marks the next letter as a shortcut
        const QString text = chip->text();
        // The comparison is with the text as drawn and not with text(), because a button has to
        // hold "&&" to show one "&". The accessible name is not drawn as a button label, so there
        // the single "&" must stand as it is.
        QCOMPARE(drawnButtonText(text), QStringLiteral("شاي & قهوة"));
        QVERIFY(QKeySequence::mnemonic(text).isEmpty());
        QCOMPARE(chip->accessibleName(), QStringLiteral("شاي & قهوة"));
    }

    // An edit saved from the side panel's dialog clears the selection and closes the panel: the
    // values it showed are the old ones.
    void anEditSavedFromThePanelClearsTheSelection()
    {
        CatalogScreenFixture f(QSize(1280, 800));
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        Q_EMIT cardAt(view->grid(), 0)->activated(cardAt(view->grid(), 0)->product());
        QTRY_COMPARE(view->sidePanel()->currentWidth(), 380);
        QVERIFY(view->selectedProduct());
        view->panelContent()->findChild<QPushButton *>(QStringLiteral("product_panel_edit"))->click();
        ProductFormView *form = nullptr;
        QTRY_VERIFY((form = formIn(f)) != nullptr);
        // The form is dimmed while its categories load. The price is changed and saved only after
        // that, so the save starts from a complete form.
        QTRY_VERIFY(!form->isDimmed());
        form->sellPriceField()->lineEdit()->setText(QStringLiteral("31"));
        form->saveButton()->click();
        // The second argument tells the two kinds of notice apart: false for a success, as here,
        // and true in the tests where an action fails. The expected text ends in a space.
        QTRY_VERIFY_WITH_TIMEOUT(f.hasNotice(QStringLiteral("تم تحديث المنتج بنجاح "), false), 15000);
        QTRY_VERIFY(!view->selectedProduct());
        QTRY_COMPARE(view->sidePanel()->currentWidth(), 0);
        // The new price must reach the card in the grid as well, with two decimals: "31" typed in
        // the form becomes "$ 31.00".
        QTRY_COMPARE(cardAt(view->grid(), 0)->priceText(), QStringLiteral("$ 31.00"));
        QVERIFY(!cardAt(view->grid(), 0)->isSelected());
    }

    void sidePanelDeleteAndItsIdGuard_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<bool>("sends");
        // Only the first row may send a request. "4a" must be refused as a whole and not read as
        // 4, which would delete a product that nobody chose, and 0 is a number but not a usable
        // id.
        QTest::newRow("an id") << nlohmann::json{{"id", 4}, {"name", "أرز"}} << true;
        QTest::newRow("no id") << nlohmann::json{{"name", "بلا رقم"}} << false;
        QTest::newRow("an id that is no whole number") << nlohmann::json{{"id", "4a"}, {"name", "x"}} << false;
        QTest::newRow("id 0") << nlohmann::json{{"id", 0}, {"name", "x"}} << false;
    }

    void sidePanelDeleteAndItsIdGuard()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(bool, sends);
        CatalogScreenFixture f;
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        // Selects the product directly instead of through a card, so that products which the back
        // end would never list, such as one without an id, can be put in the panel.
        view->select(ProductRef(product));
        QTRY_COMPARE(view->sidePanel()->currentWidth(), 380);
        const int before = requestsWith(f.backend(), "DELETE", kPath + QStringLiteral("/4"));
        view->panelContent()->findChild<QPushButton *>(QStringLiteral("product_panel_delete"))->click();
        QPushButton *confirm = dialogButton(QStringLiteral("delete_confirmation"), QStringLiteral("delete_confirmation_confirm"));
        QVERIFY(confirm);
        confirm->click();
        if (sends) {
            QTRY_VERIFY(f.hasNotice(QStringLiteral("تم حذف المنتج بنجاح"), false));
            // Exactly one delete for the one confirmation; a second request for the same product
            // would make this before + 2.
            QCOMPARE(requestsWith(f.backend(), "DELETE", kPath + QStringLiteral("/4")), before + 1);
            QTRY_COMPARE(view->sidePanel()->currentWidth(), 0);
            QVERIFY(!view->selectedProduct());
            QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        } else {
            // That nothing was sent cannot be waited for, so the test gives a wrongly sent request
            // a short time to show up before it counts.
            QTest::qWait(50);
            int anyDelete = 0;
            // Counts deletes on every path, because a bad id would lead to a path other than the
            // "/4" counted above.
            for (const HttpRequest &request : f.backend().requests())
                anyDelete += request.method == "DELETE" ? 1 : 0;
            QCOMPARE(anyDelete, 0);
            // With nothing deleted the product stays selected and the panel stays open at its full
            // width.
            QVERIFY(view->selectedProduct());
            QCOMPARE(view->sidePanel()->currentWidth(), 380);
        }
    }

    void panelShowsTheStoredTexts_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<QString>("buy");
        QTest::addColumn<QString>("sell");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("description");
        // The quantity is shown as it was stored, so 5.0 keeps its decimal, while prices always
        // get two decimals and a missing price reads 0.00. The description of two spaces counts as
        // present: it is not trimmed before the panel decides whether to show it.
        QTest::newRow("5.0 stays 5.0") << nlohmann::json{{"id", 1}, {"quantity", 5.0}, {"buy_price", 7}, {"description", "  "}}
                                       << "$ 7.00" << "$ 0.00" << "5.0 قطعة" << true;
        // Without a quantity the panel falls back to the stock and keeps its text, "5.00". A price
        // stored as text is still read as a number, so "12.5" becomes "$ 12.50".
        QTest::newRow("stock only") << nlohmann::json{{"id", 1}, {"stock", "5.00"}, {"sell_price", "12.5"}} << "$ 0.00"
                                    << "$ 12.50" << "5.00 قطعة" << false;
        // With neither quantity nor stock the panel shows 0, and an empty description is hidden
        // just as a missing one is.
        QTest::newRow("empty description") << nlohmann::json{{"id", 1}, {"description", ""}} << "$ 0.00" << "$ 0.00"
                                           << "0 قطعة" << false;
    }

    void panelShowsTheStoredTexts()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(QString, buy);
        QFETCH(QString, sell);
        QFETCH(QString, quantity);
        QFETCH(bool, description);
        // The panel is tested on its own, without a window or a back end, since its texts come
        // only from the product it is given. None of the rows has an image, so the picture must
        // stay at its placeholder.
        ProductSidePanel panel;
        panel.setProduct(ProductRef(product));
        QCOMPARE(panel.buyPriceText(), buy);
        QCOMPARE(panel.sellPriceText(), sell);
        QCOMPARE(panel.quantityText(), quantity);
        QCOMPARE(panel.showsDescription(), description);
        QCOMPARE(panel.image()->status(), NetworkImageView::Status::placeholder);
    }

    void detailsPageDeletesAndCloses()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        // The card at index 2 is the third product, whose id is 3; that is the id looked for in
        // the shop and in its trash below.
        Q_EMIT cardAt(view->list(), 2)->activated(cardAt(view->list(), 2)->product());
        ProductDetailsView *details = nullptr;
        QTRY_VERIFY((details = qobject_cast<ProductDetailsView *>(f.topPage())) != nullptr);
        QCOMPARE(details->nameText(), QStringLiteral("أرز بسمتي الأصيل 1 كغ"));
        // The details page shows the bare price, without the "$ " that the cards and the side
        // panel put before it.
        QCOMPARE(details->sellPriceText(), QStringLiteral("6.91"));
        // Taken before the delete, so that a higher count at the end can only come from loads made
        // after it.
        const int loadsBefore = f.backend().requestCount(kPath);
        details->deleteButton()->click();
        QPushButton *confirm = dialogButton(QStringLiteral("delete_confirmation"), QStringLiteral("delete_confirmation_confirm"));
        QVERIFY(confirm);
        QCOMPARE(CatalogScreenFixture::visibleDialog()->windowTitle(), QStringLiteral("حذف المنتج؟"));
        confirm->click();
        // After the delete the details page closes by itself and the products screen is on top
        // again.
        QTRY_COMPARE(f.topPage(), view);
        QTRY_VERIFY(f.hasNotice(QStringLiteral("تم حذف المنتج بنجاح"), false));
        QVERIFY(!f.backend().shop().find("products", 3));
        QCOMPARE(f.backend().shop().trashOf("products").back()["id"].get<qint64>(), qint64(3));  // the last one in the trash
        QTRY_VERIFY(f.backend().requestCount(kPath) > loadsBefore);  // the list reloads
    }

    void detailsWithoutAnIdSendsNoDelete_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::newRow("none") << nlohmann::json{{"name", "x"}};
        QTest::newRow("a text") << nlohmann::json{{"id", "abc"}, {"name", "x"}};
        // A negative id is a whole number, so this row checks that the sign is looked at and not
        // only whether the id can be parsed.
        QTest::newRow("negative") << nlohmann::json{{"id", -3}, {"name", "x"}};
    }

    void detailsWithoutAnIdSendsNoDelete()
    {
        QFETCH(nlohmann::json, product);
        CatalogScreenFixture f(QSize(1000, 700));
        auto *details = f.show(new ProductDetailsView(ProductRef(product), false));
        details->deleteButton()->click();
        QPushButton *confirm = dialogButton(QStringLiteral("delete_confirmation"), QStringLiteral("delete_confirmation_confirm"));
        QVERIFY(confirm);
        confirm->click();
        // The confirmation closes even though nothing is deleted. After the short wait that
        // follows, no delete may have gone out on any path.
        QTRY_VERIFY(!CatalogScreenFixture::visibleDialog());
        QTest::qWait(50);
        for (const HttpRequest &request : f.backend().requests())
            QVERIFY(request.method != "DELETE");
        // The page stays open, unlike after a real delete, and the user gets exactly one notice,
        // marked as a failure.
        QCOMPARE(f.topPage(), details);
        QCOMPARE(f.notices().size(), 1);
        QVERIFY(f.notices().front().second);
    }

    void detailsTexts_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<QStringList>("texts");  // name, category, buy, sell, quantity, description
        // Each missing field has its own fallback text. A missing description gives a sentence
        // saying so, while the empty one in the next row is shown empty.
        QTest::newRow("all missing") << nlohmann::json::object()
                                     << QStringList{"بدون اسم", "عام", "0", "0", "0", "لا يوجد وصف حالياً."};
        // Values are shown as stored, 12.5 and 10, without padding. A category that is plain text
        // is not used, so the general name appears, and the stock of 9 does not stand in for the
        // quantity, which reads 0; the side panel does use the stock.
        QTest::newRow("as stored") << nlohmann::json{{"name", "ماء"}, {"category", "مشروبات"}, {"buy_price", 12.5},
                                                     {"sell_price", 10}, {"stock", 9}, {"description", ""}}
                                   << QStringList{"ماء", "عام", "12.5", "10", "0", ""};
    }

    void detailsTexts()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(QStringList, texts);
        CatalogScreenFixture f(QSize(1000, 700));
        auto *details = f.show(new ProductDetailsView(ProductRef(product), false));
        // Comparing the six texts as one list keeps them in the order of the table's column. The
        // parentheses around the list are needed because the preprocessor would otherwise split
        // the macro's arguments at its commas.
        QCOMPARE((QStringList{details->nameText(), details->categoryText(), details->buyPriceText(),
                              details->sellPriceText(), details->quantityText(), details->descriptionText()}),
                 texts);
        QCOMPARE(details->image()->status(), NetworkImageView::Status::placeholder);
        // in a dialog there is neither edit nor delete
        ProductDetailsView content(ProductRef(product), true);
        // The second constructor argument is true when the view is the content of a dialog. The
        // app bar and both buttons are then null and not merely hidden, so code that uses them has
        // to check.
        QVERIFY(!content.appBar() && !content.editButton() && !content.deleteButton());
    }

    void aSavedEditClosesTheDetailsSoTheListReloads()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        Q_EMIT cardAt(view->list(), 0)->activated(cardAt(view->list(), 0)->product());
        ProductDetailsView *details = nullptr;
        QTRY_VERIFY((details = qobject_cast<ProductDetailsView *>(f.topPage())) != nullptr);
        details->editButton()->click();
        ProductFormView *form = nullptr;
        QTRY_VERIFY((form = formIn(f)) != nullptr);
        QTRY_VERIFY(!form->isDimmed());
        form->sellPriceField()->lineEdit()->setText(QStringLiteral("30"));
        // Counted just before saving, so that the reload checked below must come from the save and
        // not from the opening of the screen.
        const int loadsBefore = f.backend().requestCount(kPath);
        form->saveButton()->click();
        // One save closes two pages, the form and the details under it. The details would
        // otherwise keep showing the old price.
        QTRY_COMPARE(f.topPage(), view);
        QTRY_VERIFY(f.hasNotice(QStringLiteral("تم تحديث المنتج بنجاح "), false));
        QTRY_VERIFY(f.backend().requestCount(kPath) > loadsBefore);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QTRY_COMPARE(cardAt(view->list(), 0)->priceText(), QStringLiteral("$ 30.00"));
    }

    void formButtonRulesValidatorsAndPrefill()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        auto *form = f.show(new ProductFormView);
        // Checked directly after showing, without waiting, so the form has to be dimmed from the
        // moment it appears.
        QVERIFY(form->isDimmed());  // the categories load
        QTRY_VERIFY(!form->isDimmed());
        QCOMPARE(form->categoryField()->categories().size(), std::size_t(10));
        QVERIFY(!form->saveButton()->isEnabled());
        form->nameField()->lineEdit()->insert(QStringLiteral("عصير"));
        // Key events are sent one character at a time, so each passes through the field's input
        // filter: "abc" is refused and "1.5" remains.
        QTest::keyClicks(form->buyPriceField()->lineEdit(), QStringLiteral("abc1.5"));
        QCOMPARE(form->buyPriceField()->text(), QStringLiteral("1.5"));  // letters cannot be typed
        // Every character of "2.5.0" is allowed while typing, yet the whole is not a number. This
        // is the case that the filter lets through and that the check on saving has to catch.
        QTest::keyClicks(form->sellPriceField()->lineEdit(), QStringLiteral("2.5.0"));
        // The name and both prices are filled by now, but the quantity is still empty, so the
        // button stays disabled.
        QVERIFY(!form->saveButton()->isEnabled());
        QTest::keyClicks(form->quantityField()->lineEdit(), QStringLiteral("-7"));
        QCOMPARE(form->quantityField()->text(), QStringLiteral("7"));  // nor a minus
        // The button asks only whether the four required fields have text, not whether the text is
        // valid. It is enabled here although the sell price is "2.5.0" and neither a description
        // nor a category was given.
        QVERIFY(form->saveButton()->isEnabled());
        const int posts = requestsWith(f.backend(), "POST", kPath);
        // This click must be stopped by the validators: only the wrong field shows an error, and
        // after a short wait the number of POSTs is unchanged.
        form->saveButton()->click();
        QCOMPARE(form->sellPriceField()->errorText(), QStringLiteral("الرجاء إدخال رقم صحيح"));
        QCOMPARE(form->buyPriceField()->errorText(), QString());
        QTest::qWait(30);
        QCOMPARE(requestsWith(f.backend(), "POST", kPath), posts);
        form->sellPriceField()->lineEdit()->setText(QStringLiteral("2.5"));
        form->saveButton()->click();
        QTRY_COMPARE(requestsWith(f.backend(), "POST", kPath), posts + 1);
        // The wait above has already seen one more POST, so there is a request to read here.
        const auto request = lastPost(f.backend(), kPath);
        QStringList names;
        for (const MultipartPart &part : request->multipartParts())
            names << part.name;
        // no category chosen, and an empty description still sent
        QCOMPARE(names, (QStringList{"name", "buy_price", "sell_price", "quantity", "description"}));
        // The field is part of the form data with an empty value. That it was sent at all is shown
        // by the list of names above, since the value alone would not tell.
        QCOMPARE(request->field(QStringLiteral("description")), QString());
    }

    void editPrefill_data()
    {
        QTest::addColumn<nlohmann::json>("product");
        QTest::addColumn<QStringList>("fields");  // name, buy, sell, quantity, description
        QTest::addColumn<qint64>("category");     // -1: none
        QTest::addColumn<QString>("shown");
        // The id inside the category object, 2, is taken over the separate category_id, 9. The
        // name shown is the one from the loaded categories and not the "x" stored with the
        // product.
        QTest::newRow("category map wins") << nlohmann::json{{"id", 5}, {"name", "أ"}, {"buy_price", 1.5}, {"sell_price", "2"},
                                                             {"quantity", 5.0}, {"category", {{"id", 2}, {"name", "x"}}},
                                                             {"category_id", 9}}
                                           << QStringList{"أ", "1.5", "2", "5.0", ""} << qint64(2) << "مشروبات";
        // The stock of 4 is not copied into the quantity field, which stays empty and so keeps the
        // save button disabled until someone fills it in. Without a category object the
        // category_id is used.
        QTest::newRow("stock is not the quantity") << nlohmann::json{{"id", 6}, {"name", "ب"}, {"stock", 4}, {"category_id", 3}}
                                                   << QStringList{"ب", "", "", "", ""} << qint64(3) << "ألبان وأجبان";
        // An id that is not among the loaded categories is kept as the chosen one, while the field
        // shows its prompt because there is no name for it. A save can then keep a category that
        // the form could not display.
        QTest::newRow("a category beyond the first page") << nlohmann::json{{"id", 7}, {"category_id", 77}}
                                                          << QStringList{"", "", "", "", ""} << qint64(77)
                                                          << "اختر التصنيف";
    }

    void editPrefill()
    {
        QFETCH(nlohmann::json, product);
        QFETCH(QStringList, fields);
        QFETCH(qint64, category);
        QFETCH(QString, shown);
        CatalogScreenFixture f(QSize(1000, 700));
        auto *form = f.show(new ProductFormView(ProductRef(product)));
        QTRY_VERIFY(!form->isDimmed());
        QCOMPARE((QStringList{form->nameField()->text(), form->buyPriceField()->text(), form->sellPriceField()->text(),
                              form->quantityField()->text(), form->descriptionField()->toPlainText()}),
                 fields);
        QCOMPARE(form->chosenCategoryId().value_or(-1), category);
        QCOMPARE(form->categoryField()->shownText(), shown);
        // Looks only at the first four fields: name, both prices and quantity. The description is
        // left out because it may be empty. The first row has all four and expects an enabled
        // button; the other two rows have gaps and expect a disabled one.
        const bool filled = fields.mid(0, 4).indexOf(QString()) < 0;
        QCOMPARE(form->saveButton()->isEnabled(), filled);
        QCOMPARE(form->saveButton()->text(), QStringLiteral("تحديث المنتج"));
    }

    void theChooserKeepsItsCategoriesThroughAFailedSave()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        // No product in the test shop has the id 99999, so the save fails with the notice that the
        // product does not exist. The other values are complete, which keeps the button enabled.
        auto *form = f.show(new ProductFormView(ProductRef(nlohmann::json{
            {"id", 99999}, {"name", "x"}, {"buy_price", 1}, {"sell_price", 2}, {"quantity", 3}, {"category_id", 4}})));
        QTRY_VERIFY(!form->isDimmed());
        Fault slow;
        // The delay keeps the save under way long enough for the checks in between to see the
        // dimmed form. Without it the answer could arrive before they run.
        slow.delayMs = 300;
        f.backend().script("POST", kPath + QStringLiteral("/99999"), slow);
        form->saveButton()->click();
        QVERIFY(form->isDimmed());
        QCOMPARE(form->categoryField()->categories().size(), std::size_t(10));  // while it saves
        QTRY_VERIFY(f.hasNotice(QStringLiteral("المنتج غير موجود."), true));
        // After the failure the form can be used again and still holds the name and the category,
        // so the user can retry without entering anything a second time.
        QVERIFY(!form->isDimmed());
        QCOMPARE(form->categoryField()->categories().size(), std::size_t(10));  // and after
        QCOMPARE(form->categoryField()->shownText(), QStringLiteral("منظفات"));
        QCOMPARE(form->nameField()->text(), QStringLiteral("x"));
    }

    void theChooserFiltersAndPicks()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        auto *form = f.show(new ProductFormView);
        QTRY_VERIFY(!form->isDimmed());
        form->categoryField()->click();
        CategorySearchScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<CategorySearchScreen *>(f.topPage())) != nullptr);
        QCOMPARE(screen->list()->count(), 10);
        // A text that matches no category. The results are checked straight away, so the filter
        // has to work on the categories already loaded and without a new request.
        screen->searchField()->insert(QStringLiteral("لا شيء يشبه هذا"));
        // isVisibleTo() asks whether the widget would show if the screen did, so the check does
        // not depend on whether the screen itself is already visible.
        QVERIFY(screen->noResults()->isVisibleTo(screen));
        QVERIFY(screen->clearButton()->isVisibleTo(screen));
        screen->clearButton()->click();
        QCOMPARE(screen->list()->count(), 10);
        // Part of a name is enough: these letters begin the name of category 2 and match no other,
        // which leaves a single entry.
        screen->searchField()->insert(QStringLiteral("مشروب"));
        QCOMPARE(screen->filtered().size(), std::size_t(1));
        // Selecting closes the search screen and hands the choice to the form below it, which
        // keeps the id and shows the name.
        screen->select(screen->filtered().front());
        QTRY_COMPARE(f.topPage(), form);
        QTRY_COMPARE(form->chosenCategoryId().value_or(-1), qint64(2));
        QCOMPARE(form->categoryField()->shownText(), QStringLiteral("مشروبات"));
    }

    // A shop with more categories than one page: the 11th is a chip the keyboard and a tap reach,
    // and the form's chooser lists and finds it, at both sizes.
    void everyCategoryIsInTheChipsAndTheChooser_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("960x700") << QSize(960, 700);
    }

    void everyCategoryIsInTheChipsAndTheChooser()
    {
        QFETCH(QSize, size);
        CatalogScreenFixture f(size);
        // Added before the view is created, so the new category is there when the chips are loaded
        // for the first time.
        const nlohmann::json added = f.backend().shop().insert("categories", {{"name", "قرطاسية"}});
        const qint64 id = valueAs<qint64>(fieldOf(added, "id")).value_or(-1);
        // The ten categories of the test shop go up to id 10. A higher id shows that this one is
        // new, and the -1 used when the id cannot be read fails here as well.
        QVERIFY(id > 10);
        auto *view = f.show(new ProductsView);
        QPushButton *chip = nullptr;
        QTRY_VERIFY((chip = view->chipRow()->findChild<QPushButton *>(QStringLiteral("cat_filter_%1").arg(id))) != nullptr);
        QCOMPARE(chip->text(), QStringLiteral("قرطاسية"));
        QCOMPARE(view->chipRow()->findChildren<QPushButton *>().size(), 12);  // "الكل" and eleven
        // laid out, the chip stands whole in the row (at 960 x 700 its text is larger than at
        // 1280 x 800); the keyboard brings it into view, and a tap filters by it
        QTRY_COMPARE(chip->size(), chip->sizeHint());
        chip->setFocus(Qt::TabFocusReason);
        // The row of chips is wider than what can be seen of it and moves inside its parent, so
        // the parent's rectangle is the visible part.
        QWidget *chipViewport = view->chipRow()->parentWidget();
        // Worked out anew on each call, because the position changes while the row scrolls to the
        // focused chip.
        const auto chipRect = [&] { return QRect(chip->mapTo(chipViewport, QPoint()), chip->size()); };
        QTRY_VERIFY2(chipViewport->rect().contains(chipRect()),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6").arg(chipRect().x()).arg(chipRect().y()).arg(chip->width())
                                    .arg(chip->height()).arg(chipViewport->width()).arg(chipViewport->height())));
        chip->click();
        QTRY_VERIFY(f.backend().lastRequestTo(kPath)
                    && f.backend().lastRequestTo(kPath)->queryValue(QStringLiteral("category_id")) == QString::number(id));
        CatalogScreenFixture::saveScreenshot(f.grab(), QStringLiteral("products_eleventh_chip_%1").arg(size.width()));
        // Takes the products screen away before the form is shown, so the second half of the test
        // starts with the form alone.
        f.navigator()->pop();

        auto *form = f.show(new ProductFormView);
        QTRY_VERIFY(!form->isDimmed());
        // The form loads the categories for itself and must also get past the first page: ten plus
        // the new one.
        QCOMPARE(form->categoryField()->categories().size(), std::size_t(11));
        form->categoryField()->click();
        CategorySearchScreen *screen = nullptr;
        QTRY_VERIFY((screen = qobject_cast<CategorySearchScreen *>(f.topPage())) != nullptr);
        QCOMPARE(screen->list()->count(), 11);
        screen->searchField()->insert(QStringLiteral("قرطاس"));
        QVERIFY(!screen->noResults()->isVisibleTo(screen));
        QCOMPARE(screen->filtered().size(), std::size_t(1));
        screen->select(screen->filtered().front());
        QTRY_COMPARE(f.topPage(), form);
        QTRY_COMPARE(form->chosenCategoryId().value_or(-1), id);
        QCOMPARE(form->categoryField()->shownText(), QStringLiteral("قرطاسية"));
    }

    // Every kind the file dialog offers is read: a png, and a webp as phones save them.
    void addingAProductWithAPictureFromAFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("png") << QStringLiteral("juice.png");
        QTest::newRow("webp") << QStringLiteral("juice.webp");
    }
    void addingAProductWithAPictureFromAFile()
    {
        QFETCH(QString, file);
        CatalogScreenFixture f(QSize(1280, 800));
        QTemporaryDir out;
        // Sends the pictures that the picker writes to a temporary folder, which is removed
        // together with out when the test ends.
        ImagePicker::setOutputDirectoryForTesting(out.path());
        QTemporaryDir dir;
        const QString source = dir.filePath(file);
        // Wider than the 1024 that the picked image is checked for further down, so the picker has
        // to scale it.
        QImage picture(2000, 1000, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        // QImage chooses the format from the file's suffix, so each row really writes its own kind
        // of file. It fails if this Qt cannot write that kind.
        QVERIFY2(picture.save(source), "the picture to pick could not be written");

        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("grid"));
        view->findChild<QAbstractButton *>(QStringLiteral("products_add"))->click();
        ProductFormView *form = nullptr;
        QTRY_VERIFY((form = formIn(f)) != nullptr);
        QTRY_VERIFY(!form->isDimmed());
        // The form opens in a dialog at this size, half of the 1280 wide window.
        QCOMPARE(form->window()->width(), 640);  // half the window
        form->pictureArea()->click();
        QPushButton *gallery = dialogButton(QStringLiteral("image_source_sheet"), QStringLiteral("image_source_gallery"));
        QVERIFY(gallery);
        gallery->click();
        QFileDialog *files = nullptr;
        QTRY_VERIFY((files = fileDialog()) != nullptr);
        // typed into the dialog's name field, as a person would
        files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(source);
        // Called by name through the meta object because accept() is protected in QFileDialog. It
        // does what pressing the dialog's open button would do.
        QMetaObject::invokeMethod(files, "accept");
        QTRY_VERIFY(form->pickedImage().has_value());
        QVERIFY(!form->pictureArea()->showsPrompt());
        QCOMPARE(form->pickedImage()->image.width(), 1024);
        CatalogScreenFixture::saveScreenshot(f.grab(true), QStringLiteral("product_form_picked_") + QFileInfo(file).suffix());

        form->nameField()->lineEdit()->insert(QStringLiteral("عصير مانجو"));
        QTest::keyClicks(form->buyPriceField()->lineEdit(), QStringLiteral("1"));
        QTest::keyClicks(form->sellPriceField()->lineEdit(), QStringLiteral("1.75"));
        QTest::keyClicks(form->quantityField()->lineEdit(), QStringLiteral("12"));
        const int loadsBefore = f.backend().requestCount(kPath);
        form->saveButton()->click();
        // The dialog closes only after the save has succeeded, so the notice and the request can
        // be checked directly afterwards.
        QTRY_VERIFY(!CatalogScreenFixture::visibleDialog(QStringLiteral("page_dialog")));
        QVERIFY(f.hasNotice(QStringLiteral("تم إضافة المنتج بنجاح "), false));
        const auto request = lastPost(f.backend(), kPath);
        QVERIFY(request);
        const auto parts = request->multipartParts();
        QCOMPARE(parts.back().name, QStringLiteral("image"));
        // The picture is sent as a JPEG whatever was picked: juice.png and juice.webp both become
        // juice.jpg, with the content type to match.
        QCOMPARE(parts.back().fileName, QStringLiteral("juice.jpg"));
        QCOMPARE(parts.back().contentType, QByteArray("image/jpeg"));
        // New products are added at the end of the collection, so the last one is the product just
        // saved.
        const nlohmann::json added = f.backend().shop().collection("products").back();
        QCOMPARE(added["name"].get<std::string>(), "عصير مانجو");
        QVERIFY(added["image"].is_string());
        QTRY_VERIFY(f.backend().requestCount(kPath) > loadsBefore);  // the screen reloads
        // The folder is a setting of the picker as a whole and not of this form, so it is put back
        // before the folder is deleted.
        ImagePicker::setOutputDirectoryForTesting({});
    }

    void aPickThatFailsKeepsThePicture()
    {
        // The failure comes from there being no camera. On a machine that has one the pick would
        // not fail, so the test is skipped.
        if (ImagePicker::hasCamera())
            QSKIP("this machine has a camera");
        CatalogScreenFixture f(QSize(1000, 700));
        auto *form = f.show(new ProductFormView);
        QTRY_VERIFY(!form->isDimmed());
        form->pictureArea()->click();
        QPushButton *camera = dialogButton(QStringLiteral("image_source_sheet"), QStringLiteral("image_source_camera"));
        QVERIFY(camera);
        camera->click();
        QTRY_VERIFY(f.hasNotice(QStringLiteral("حدث خطأ أثناء التقاط الصورة أو الوصول للاستوديو"), true));
        // Nothing had been picked before, so keeping the picture means that the form still has
        // none and its prompt still shows.
        QVERIFY(!form->pickedImage());
        QVERIFY(form->pictureArea()->showsPrompt());
    }

    void offlineShowsTheCachedPage()
    {
        CatalogScreenFixture f(QSize(1000, 700));
        {
            // The first visit is made online and fills the cache. The view is then popped and a
            // new one is created, so what the second shows cannot be left over from the first.
            auto *view = f.show(new ProductsView);
            QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
            f.navigator()->pop();
        }
        f.catalog().goOffline(kPath);
        // The chips have a request of their own, so the categories go offline too; otherwise their
        // count below would say nothing about the cache.
        f.catalog().goOffline(QStringLiteral("/api/categories"));
        auto *view = f.show(new ProductsView);
        QTRY_COMPARE(view->bodyName(), QStringLiteral("list"));
        QCOMPARE(cardAt(view->list(), 0)->objectName(), QStringLiteral("product_1"));
        QCOMPARE(view->chipRow()->findChildren<QPushButton *>().size(), 11);
    }
};

// Creates the application object and runs the slots as tests. The .moc file has to be included
// after it because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestProductsView)
#include "tst_products_view.moc"
