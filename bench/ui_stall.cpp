// Starts the real window offscreen against the test back end in this process, signs in through
// the login screen and walks the application: every rail destination, the customers and suppliers
// with a search, the side panel and their forms, the payment form with its pickers, the narrow
// layout with the customers' pages and the more menu with each of its pages, the settings, basic
// information, support and every trash tab.
// The back end runs on a thread of its own, so only the program's work counts.
// A 1 ms heartbeat on the user-interface thread measures how long the thread went without getting
// back to its event loop; the benchmark prints the longest gap and the 99th percentile, overall
// and for the worst steps. Goal: no gap above 16 ms.
//
// A screen that lands joins the walk with one line in `walk()` (rail destinations are visited by
// themselves, from the rail's own table). Steps marked as preparation fill the in-process back
// end; they are listed but left out of the overall figures.
//
//   bench_ui_stall [--explain] [--all] [--profile <pattern>]
//
// --explain adds the slowest event deliveries, with the widget and the event behind each; --all
// lists every step's figures. --profile records only the steps whose names match the regular
// expression, under `perf record -k CLOCK_MONOTONIC --control fifo:<fifo> -D -1 -- bench_ui_stall
// --profile ...` with VORTELAN_PERF_CONTROL=<fifo>: the walk writes "enable" and "disable" to the
// fifo around each such step and prints each one's span for `perf report --time`.

#include "app/app_root.h"
#include "app/startup.h"
#include "app/zerbano_app.h"
#include "core/di/service_locator.h"
#include "core/local_db/database_helper.h"
#include "core/network/api_endpoints.h"
#include "core/utils/cache_helper.h"
#include "core/utils/secure_storage_helper.h"
#include "core/widgets/account_details_body.h"
#include "core/widgets/account_list_scaffold.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_search_bar.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/details_panel_frame.h"
#include "core/widgets/floating_action_button.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/menu_tile.h"
#include "core/widgets/page_route.h"
#include "features/auth/presentation/views/login_view.h"
#include "features/auth/presentation/widgets/auth_input_field.h"
#include "features/categories/presentation/views/categories_view.h"
#include "features/customers/presentation/views/customer_details_view.h"
#include "features/customers/presentation/views/customers_view.h"
#include "features/dashboard/presentation/views/dashboard_destinations.h"
#include "features/dashboard/presentation/views/dashboard_view.h"
#include "features/dashboard/presentation/widgets/bottom_navigation_bar.h"
#include "features/dashboard/presentation/widgets/desktop_navigation_rail.h"
#include "features/dashboard/presentation/widgets/navigation_item.h"
#include "features/expenses/presentation/bloc/expenses_bloc.h"
#include "features/expenses/presentation/views/expense_form_view.h"
#include "features/expenses/presentation/views/expenses_view.h"
#include "features/invoices/presentation/views/create_invoice_view.h"
#include "features/invoices/presentation/views/invoice_details_view.h"
#include "features/invoices/presentation/views/invoice_editor_route.h"
#include "features/invoices/presentation/views/invoice_list_view.h"
#include "features/invoices/presentation/widgets/invoice_cart_item_widget.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "features/invoices/utils/invoice_pdf_helper.h"
#include "features/payments/presentation/views/payment_form_view.h"
#include "features/payments/presentation/views/payment_person_search_screen.h"
#include "features/products/presentation/views/products_view.h"
#include "features/reports/presentation/bloc/reports_bloc.h"
#include "features/reports/presentation/views/reports_view.h"
#include "features/reports/presentation/views/widgets/debts_report_body.h"
#include "features/reports/presentation/views/widgets/inventory_report_body.h"
#include "features/reports/presentation/views/widgets/sales_report_body.h"
#include "features/settings/presentation/views/trash_view.h"
#include "kit/bloc/bloc.h"
#include "kit/navigation/navigator.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/side_panel.h"
#include "test_backend/test_backend.h"
#include "ui_walk.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QAbstractScrollArea>
#include <QPushButton>
#include <QToolButton>
#include <QScrollBar>
#include <QTabBar>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <tuple>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

// With --profile: switches a `perf record --control fifo:...` on and off around chosen steps.
class PerfControl
{
public:
    // An empty pattern, the case without --profile, returns before the fifo is opened. The closed
    // fifo is then what switches the class off: send() returns at once, m_on stays false and
    // leave() prints nothing.
    explicit PerfControl(const QString &pattern) : m_match(pattern)
    {
        if (pattern.isEmpty())
            return;
        // An unset variable gives an empty file name, which is reported like a fifo that cannot be
        // opened; the walk still runs, without profiling. Opening a fifo for writing waits until
        // some process has it open for reading, so perf has to be there first.
        m_fifo.setFileName(qEnvironmentVariable("VORTELAN_PERF_CONTROL"));
        // Unbuffered, so that "enable" reaches the fifo before the step begins instead of lying in
        // the file's buffer until a later flush.
        if (m_fifo.fileName().isEmpty() || !m_fifo.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            std::fprintf(stderr, "ui_stall: --profile needs VORTELAN_PERF_CONTROL, the control fifo of perf record\n");
    }
    // Each recorded step's span is printed on standard error in CLOCK_MONOTONIC seconds, as perf
    // record -k CLOCK_MONOTONIC stamps its samples (for perf report --time start,end).
    void enter(const QString &step)
    {
        // The open check is needed as well as the match: an empty regular expression matches every
        // step name. The command goes out before the start time is taken, so the printed span
        // begins after the switch was requested.
        send(m_fifo.isOpen() && m_match.match(step).hasMatch());
        m_step = step;
        m_start = monotonicSeconds();
    }
    // Closes the step opened by enter(). The span is printed while m_on still tells whether this
    // step was recorded; send(false) clears it. Two matching steps in a row therefore get a
    // disable and an enable between them, and one span each.
    void leave()
    {
        if (m_on)
            std::fprintf(stderr, "ui_stall-profiled %.6f,%.6f %s\n", m_start, monotonicSeconds(), qPrintable(m_step));
        send(false);
    }

private:
    void send(bool on)
    {
        // Repeating the current state writes nothing, so a step that does not match leaves no
        // command in the fifo.
        if (!m_fifo.isOpen() || on == m_on)
            return;
        m_on = on;
        m_fifo.write(on ? "enable\n" : "disable\n");
    }
    static double monotonicSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        // Seconds with the nanoseconds as the fraction: 12 s and 500,000,000 ns give 12.5.
        // Printing with six decimals keeps microseconds.
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    QRegularExpression m_match;
    QFile m_fifo;
    // The state last sent to the fifo. It starts as false, which agrees with perf being started
    // with -D -1, events disabled.
    bool m_on = false;
    QString m_step;
    double m_start = 0;
};

// The invoice editor in its desktop dialog over 10,000 products: both pickers, 200 lines added one
// by one (each its own event, as picks come), a quantity and a price changed, the currency switched.
void appendInvoiceEditorSteps(QList<Step> &steps, App &app, BackendHost &backend)
{
    // The editor and its picker are looked up again at each call. Neither exists when the steps
    // are put together, and a kept pointer would outlive the dialog it was taken from.
    const auto editor = [] { return findShown<CreateInvoiceView>(QStringLiteral("create_invoice")); };
    const auto picker = [] { return findShown<InvoiceSearchScreen>(QString()); };
    // Serves the person picker and the product picker alike, as both are an InvoiceSearchScreen.
    // The null check comes first because this is asked before the screen is up, and rows must be
    // there because the next step may activate row 0.
    const auto pickerReady = [picker] { return picker() && !picker()->isLoading() && !picker()->rows().empty() && settled(); };
    // (the in-process back end's own work, on this thread: not the editor's)
    steps.append({QStringLiteral("(preparation) 10,000 products in the back end"), [&backend] { backend.run([&backend] {
        nlohmann::json &products = backend.shop().collection("products");
        // Replaces the collection instead of adding to it, so the ids are exactly 1 to 10,000. The
        // cart lines added further down use ids 1 to 200 and the same names and prices, and so
        // stand for products that exist here. Later steps find this large catalog too, until the
        // reports cut it down.
        products = nlohmann::json::array();
        for (int i = 1; i <= 10000; ++i)
            products.push_back({{"id", i}, {"name", "منتج " + std::to_string(i)}, {"category_id", 1}, {"quantity", 50},
                                {"buy_price", 1.5}, {"sell_price", 2.25}});
    }); }, settled, true});
    steps.append({QStringLiteral("invoice editor"), [&app] {
        openInvoiceEditor(app.screen(), std::nullopt, QStringLiteral("sale"), true);
    }, [editor] { return editor() && !editor()->personDropdown()->isShowingPlaceholder() && settled(); }});
    steps.append({QStringLiteral("invoice editor: person picker"), [editor] { press(editor()->personDropdown()->field()); },
                  pickerReady});
    // Row 0 exists because pickerReady demanded a non-empty list. The step is over when the draft
    // holds a person and the picker is gone, since the next step opens a screen of the same type
    // and must not find the old one.
    steps.append({QStringLiteral("invoice editor: person picked"), [picker] { picker()->activate(0); },
                  [editor] { return editor() && editor()->draft().personId() && !findShown<InvoiceSearchScreen>(QString()) && settled(); }});
    steps.append({QStringLiteral("invoice editor: product picker"), [editor] { editor()->openProductPicker(); }, pickerReady});
    steps.append({QStringLiteral("invoice editor: product picker paged"), [picker] {
        // Jumping to the end of the scroll bar is what asks for the next page of rows; the step
        // then waits until the picker counts at least two pages and has stopped loading.
        QScrollBar *bar = picker()->list()->verticalScrollBar();
        bar->setValue(bar->maximum()); }, [picker] { return picker()->page() >= 2 && !picker()->isLoadingMore() && settled(); }});
    steps.append({QStringLiteral("invoice editor: product picker closed"), [picker] { press(picker()->backButton()); },
                  [editor] { return !findShown<InvoiceSearchScreen>(QString()) && editor() && settled(); }});
    // each line its own turn of the event loop, as picks come
    steps.append({QStringLiteral("invoice editor: 200 lines one by one"), [editor] {
        // The timer is a child of the editor and the editor is also the connection's context, so
        // if the dialog goes away early the ticks stop and the lambda does not run on a dead
        // editor.
        auto *timer = new QTimer(editor());
        timer->setInterval(2);
        // The counter lives inside the closure, which is why the lambda is mutable; it keeps its
        // value from one tick to the next.
        QObject::connect(timer, &QTimer::timeout, editor(), [editor, timer, i = 0]() mutable {
            // Ticks 1 to 200 each add one line with the id of the tick; tick 201 adds nothing and
            // only stops and frees the timer. The ready check wants exactly 200 lines, which
            // relies on each id making a line of its own.
            if (++i > 200) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            editor()->addItemsToCart({{{"id", i}, {"name", "منتج " + std::to_string(i)}, {"quantity", 50},
                                       {"buy_price", 1.5}, {"sell_price", 2.25}}});
        });
        timer->start();
    }, [editor] { return editor()->draft().cart().size() == 200 && settled(); }});
    // Index 100 is the 101st line, far enough down that the list has many rows before and after
    // it. One press has to leave the quantity at 2; the 50 passed with each item is not what the
    // cart line counts.
    steps.append({QStringLiteral("invoice editor: a quantity"), [editor] { press(editor()->cartRows().at(100)->plusButton()); },
                  [editor] { return editor()->draft().cart().at(100).quantity == 2 && settled(); }});
    // The price is set by the line's key, not by its position, so the key is first read from the
    // draft at index 150.
    steps.append({QStringLiteral("invoice editor: a price"), [editor] {
        editor()->setPrice(editor()->draft().cart().at(150).key, 3.75); }, settled});
    // At a rate of 13,000, the 1,300,000 pounds come to 100 dollars. The currency is switched
    // before the two fields are filled in, and the next step switches back with these values in
    // place.
    steps.append({QStringLiteral("invoice editor: pounds"), [editor] {
        editor()->setUsd(false);
        editor()->rateField()->setText(QStringLiteral("13,000"));
        editor()->poundsField()->setText(QStringLiteral("1,300,000"));
    }, settled});
    steps.append({QStringLiteral("invoice editor: dollars"), [editor] { editor()->setUsd(true); }, settled});
    steps.append({QStringLiteral("invoice editor closed"), [] { if (QDialog *dialog = topDialog()) dialog->reject(); },
                  [] { return !topDialog() && settled(); }});
}


// Scrolls the preview a screen at a time to the end, as a reader would, then closes it.
void previewWalk(QList<Step> &steps, App &app, const QString &what)
{
    // Needs an open preview: shownPreview() is used without a null check, so these steps must
    // follow one that waited on previewShown(). The scroll area is found again for each step.
    const auto pages = [&app] { return shownPreview(app)->findChild<QAbstractScrollArea *>(QStringLiteral("pdf_preview_pages")); };
    // All six steps carry the same name. A --profile pattern therefore picks them together, and
    // the figures kept by step name do not tell one screen from another.
    for (int screen = 1; screen <= 6; ++screen) {
        steps.append({what + QStringLiteral(" preview scrolled"), [pages] {
            QScrollBar *bar = pages()->verticalScrollBar();
            // The scroll bar clamps its value to its range, so a short document that ends before
            // the sixth screen just stays at its end.
            bar->setValue(bar->value() + bar->pageStep());
        }, settledAfter(150)});
    }
    // Being scrolled to the end is not enough: the step waits until the last page has really been
    // drawn. With a pageCount of 40 it looks for index 39 in renderedPages, as pages are numbered
    // from 0 there.
    steps.append({what + QStringLiteral(" preview at its end"), [pages] {
        pages()->verticalScrollBar()->setValue(pages()->verticalScrollBar()->maximum());
    }, [&app] {
        QDialog *preview = shownPreview(app);
        const int last = preview->property("pageCount").toInt() - 1;
        return preview->property("renderedPages").value<QList<int>>().contains(last);
    }});
    steps.append({QStringLiteral("close the ") + what + QStringLiteral(" preview"), [&app] { shownPreview(app)->reject(); },
                  [&app] { return !shownPreview(app) && settled(); }});
}

// Only builds the list: nothing is pressed until main() runs the actions in order. Each step
// starts on the screen the one before it left, so moving or removing a step can break those after
// it. The lambdas hold app and backend by reference, and both must outlive the list. What an
// action dereferences without a check is what the previous step's ready condition has established.
QList<Step> walk(App &app, BackendHost &backend)
{
    QList<Step> steps;
    // These helpers return a ready condition for a given name. topIs wants the exact object name
    // of the topmost page, for pages pushed over the shell; screenIs looks at the shell's current
    // screen and accepts a name that merely starts with the given text.
    const auto topIs = [&app](const QString &name) { return [&app, name] {
        return app.top() && app.top()->objectName() == name && settled(); }; };
    const auto screenIs = [&app](const QString &name) { return [&app, name] {
        return app.screen() && app.screen()->objectName().startsWith(name) && settled(); }; };
    const auto back = [&app] { if (app.navigator()) app.navigator()->pop(); };
    // Depth 1 means the shell alone is left on the navigator and each pushed page has been popped;
    // one page above the shell makes it 2, which other steps wait for.
    const auto shellOnTop = [&app] { return app.navigator() && app.navigator()->depth() == 1 && settled(); };
    const auto resize = [&app](int w, int h) { return [&app, w, h] { app.window->resize(w, h); }; };

    // Does nothing itself, as main() has already shown the window. It gives the work of reaching
    // the login screen a step of its own. It does not ask for settled(), just for the right first
    // screen.
    steps.append({QStringLiteral("login screen"), [] {}, [&app] {
        return qobject_cast<LoginView *>(app.root->firstScreen()) != nullptr; }});
    // Goes through the real fields and the real button, so the login screen's own handling is
    // measured. Ready means the shell exists and already shows a screen.
    steps.append({QStringLiteral("sign in"), [&app, &backend] {
        auto *login = qobject_cast<LoginView *>(app.root->firstScreen());
        login->emailField()->lineEdit()->setText(backend.demoEmail());
        login->passwordField()->lineEdit()->setText(backend.demoPassword());
        press(login->loginButton());
    }, [&app] { return app.shell() && app.screen() && settled(); }});

    // every rail destination, then home again
    const auto &rail = railDestinations();
    // Counting from 1 and taking the remainder visits the home entry last: with nine destinations
    // the order is 1, 2, up to 8, then 9 % 9 = 0. Starting at 0 would press the entry that the
    // walk expects to be showing already.
    for (int i = 1; i <= rail.size(); ++i) {
        const int index = i % int(rail.size());
        steps.append({QStringLiteral("rail: ") + rail[index].key,
                      [&app, index] { press(app.shell()->rail()->item(index)); },
                      [&app, index] { return app.shell()->rail()->selectedIndex() == index && app.screen() && settled(); }});
    }

    // the account screens on desktop: a search, the side panel, the forms in their dialogs
    const auto accounts = [&app] { return qobject_cast<AccountListScaffold *>(app.screen()); };
    // Searches inside the top dialog for a widget by object name, so a dialog that is up but holds
    // another form does not count as ready.
    const auto dialogHolds = [](const QString &name) { return [name] {
        return topDialog() && topDialog()->findChild<QWidget *>(name) && settled(); }; };
    const auto closeDialog = [] { if (QDialog *dialog = topDialog()) dialog->reject(); };
    const auto noDialog = [] { return !topDialog() && settled(); };
    // The numbers are positions on the rail. They must agree with the order in railDestinations(),
    // as must the plain item() numbers in later steps; the screenIs() check catches a mismatch
    // because the name of the screen would differ.
    for (const auto &[key, index] : {std::pair{QStringLiteral("customers"), 3}, std::pair{QStringLiteral("suppliers"), 5}}) {
        // Drops the plural's last letter: "customers" becomes "customer" and the form's object
        // name "customer_form"; "suppliers" gives "supplier_form".
        const QString form = key.chopped(1) + QStringLiteral("_form");
        steps.append({key, [&app, index] { press(app.shell()->rail()->item(index)); }, screenIs(key)});
        // Waits with settledAfter(700) instead of plain settled, which could already hold before
        // anything the typed text sets off has begun. Clearing the field is treated the same way,
        // and brings the full list back for the side panel step.
        steps.append({key + QStringLiteral(": search"), [accounts] {
            accounts()->searchBar()->lineEdit()->setText(QStringLiteral("ا")); }, settledAfter(700)});
        steps.append({key + QStringLiteral(": search cleared"), [accounts] {
            accounts()->searchBar()->lineEdit()->clear(); }, settledAfter(700)});
        // Emits the signal of the first tile found. Without any tile nothing opens, the panel does
        // not reach its width and the step is reported as unfinished. Comparing with the full
        // default width also waits out the opening movement.
        steps.append({key + QStringLiteral(": side panel"), [accounts] {
            if (auto *tile = accounts()->findChild<AccountTile *>())
                Q_EMIT tile->clicked();
        }, [accounts] { return accounts()->sidePanel()->currentWidth() == SidePanel::defaultWidth && settled(); }});
        // The edit button belongs to the panel's frame, so this has to come while the panel is
        // open, before the step that closes it.
        steps.append({key + QStringLiteral(": edit form"), [accounts] { press(accounts()->panelFrame()->editButton()); },
                      dialogHolds(form)});
        steps.append({key + QStringLiteral(": edit form closed"), closeDialog, noDialog});
        steps.append({key + QStringLiteral(": panel closed"), [accounts] { press(accounts()->panelFrame()->closeButton()); },
                      [accounts] { return accounts()->sidePanel()->currentWidth() == 0 && settled(); }});
        // The add form has the same object name as the edit form. The noDialog wait before it
        // matters for that reason: a lingering edit dialog would satisfy this check at once.
        steps.append({key + QStringLiteral(": add form"), [accounts] { press(accounts()->desktopAddButton()); },
                      dialogHolds(form)});
        steps.append({key + QStringLiteral(": add form closed"), closeDialog, noDialog});
    }

    // the expenses: the grid, its side panel, the form in its dialog (editing, in pounds, adding), a deletion
    const auto expenses = [&app] { return qobject_cast<ExpensesView *>(app.screen()); };
    const auto expenseForm = [] { return findShown<ExpenseFormView>(QStringLiteral("expense_form")); };
    // Demands at least one entry, because the side panel step takes the first row of the list.
    steps.append({QStringLiteral("expenses grid"), [&app] { press(app.shell()->rail()->item(4)); }, [expenses] {
        return expenses() && expenses()->list()->count() > 0 && settled(); }});
    steps.append({QStringLiteral("expenses: side panel"), [expenses] { enter(firstRow(expenses()->list())); }, [expenses] {
        return expenses()->sidePanel()->isOpen() && !expenses()->sidePanel()->isAnimating() && settled(); }});
    steps.append({QStringLiteral("expenses: edit form"), [expenses] { press(expenses()->panelFrame()->editButton()); },
                  dialogHolds(QStringLiteral("expense_form"))});
    // 1,500,000 pounds at 15,000 come to 100 dollars. The step fills in the form and leaves it
    // open; the next one rejects the dialog.
    steps.append({QStringLiteral("expenses: pounds"), [expenseForm] {
        expenseForm()->setUsd(false);
        expenseForm()->rateField()->setText(QStringLiteral("15,000"));
        expenseForm()->poundsField()->setText(QStringLiteral("1,500,000"));
    }, settled});
    steps.append({QStringLiteral("expenses: edit form closed"), closeDialog, noDialog});
    steps.append({QStringLiteral("expenses: add form"), [expenses] { press(expenses()->desktopAddButton()); },
                  dialogHolds(QStringLiteral("expense_form"))});
    // Besides the closed dialog this waits for a filled list, so that the deletion which follows
    // starts from a loaded screen.
    steps.append({QStringLiteral("expenses: add form closed"), closeDialog, [expenses] {
        return !topDialog() && expenses()->list()->count() > 0 && settled(); }});
    // Acts on the expense selected when the side panel was opened some steps earlier; the form
    // steps in between must leave that selection alone.
    steps.append({QStringLiteral("expenses: delete asked"), [expenses] { expenses()->deleteSelected(); },
                  [] { return findShown(QStringLiteral("delete_confirmation")) && settled(); }});
    // The dialog being gone does not show that the deletion has been taken in, so the step also
    // waits for the bloc to be back in its loaded state.
    steps.append({QStringLiteral("expenses: deleted"), [] {
        press(findShown<QAbstractButton>(QStringLiteral("delete_confirmation_confirm"))); }, [expenses] {
        return !topDialog() && std::holds_alternative<ExpensesLoaded>(expenses()->bloc()->state()) && settled(); }});

    // the payment form on a whole account, in a dialog, with its person and date pickers
    const auto paymentForm = [] { return findShown<PaymentFormView>(QStringLiteral("payment_form")); };
    // On the wide window this opens a dialog. The same call is made again in the narrow layout,
    // where the form is expected as a page on the navigator instead.
    steps.append({QStringLiteral("payment form"), [&app] { PaymentFormView::open(app.screen()); },
                  dialogHolds(QStringLiteral("payment_form"))});
    steps.append({QStringLiteral("payment: pounds"), [paymentForm] {
        PaymentFormView *form = paymentForm();
        form->setUsd(false);
        form->rateField()->setText(QStringLiteral("15,000"));
        form->poundsField()->setText(QStringLiteral("1,500,000"));
    }, settled});
    steps.append({QStringLiteral("payment: to a supplier"), [paymentForm] { press(paymentForm()->supplierKindButton()); },
                  settled});
    // The picker must have at least one person, as the next step picks entry 0 without looking.
    // The kind was switched to supplier before this, so the picker is opened with that choice
    // made.
    steps.append({QStringLiteral("payment: person picker"), [paymentForm] { press(paymentForm()->personField()); }, [] {
        auto *picker = findShown<PaymentPersonSearchScreen>(QStringLiteral("payment_person_search"));
        return picker && !picker->isLoading() && !picker->items().empty() && settled(); }});
    // Ready looks at the form, not the picker: the pick counts once the form holds a person's id.
    steps.append({QStringLiteral("payment: person picked"), [] {
        findShown<PaymentPersonSearchScreen>(QStringLiteral("payment_person_search"))->pick(0); },
                  [paymentForm] { return paymentForm() && paymentForm()->chosenPersonId() && settled(); }});
    steps.append({QStringLiteral("payment: date picker"), [paymentForm] { paymentForm()->pickDate(); },
                  [] { return findShown(QStringLiteral("appDatePicker")) && settled(); }});
    // Leaves through the cancel button, looked up by its object name; the payment form underneath
    // stays open and is closed by its own step.
    steps.append({QStringLiteral("payment: date picker closed"), [] {
        press(findShown<QAbstractButton>(QStringLiteral("appDatePickerCancel"))); },
                  [] { return !findShown(QStringLiteral("appDatePicker")) && settled(); }});
    steps.append({QStringLiteral("payment form closed"), closeDialog, noDialog});
    // Called here, so the steps that follow, the products grid among them, run with the 10,000
    // products it puts in the back end.
    appendInvoiceEditorSteps(steps, app, backend);

    // a customer with a statement of 1,000 invoices in the side panel, and its print preview
    steps.append({QStringLiteral("(preparation) 1,000 invoices of a customer in the back end"), [&backend] { backend.run([&backend] {
        // Inserted one by one without an id. The amounts agree with each other, 2.5 paid and 10.0
        // remaining out of 12.5, and so with the status "partial". All belong to customer 1, the
        // one opened in the next step.
        for (int i = 0; i < 1000; ++i)
            backend.shop().insert("invoices", {{"customer_id", 1}, {"number", "L-" + std::to_string(i)}, {"type", "sale"},
                                               {"total", 12.5}, {"paid", 2.5}, {"remaining", 10.0}, {"status", "partial"},
                                               {"date", "2026-01-10"}});
    }); }, settled, true});
    steps.append({QStringLiteral("customer details, long statement"), [&app] {
        // Relies on press() having switched the screen by the time it returns: the cast on the
        // next lines looks at the current screen at once. If it were still another screen, nothing
        // would open and the step would time out.
        press(app.shell()->rail()->item(3));
        CustomerModel customer;
        // The id alone is set. The ready condition waits for the account and its invoice cards to
        // appear, so the statement has to come from the back end, not from this model.
        customer.id = 1;
        if (auto *list = qobject_cast<CustomersView *>(app.screen()))
            list->openCustomerDetails(customer);
    }, [&app] {
        // The details are a child of the customers screen here, not a page of their own. The check
        // asks for some invoice cards, not for all 1,000.
        auto *details = app.screen() ? app.screen()->findChild<CustomerDetailsView *>() : nullptr;
        return details && details->body()->shown() == AccountDetailsBody::Shown::account
               && !details->body()->shownInvoiceCards().isEmpty() && settled(); }});
    steps.append({QStringLiteral("customer statement preview"), [&app] {
        press(app.screen()->findChild<CustomerDetailsView *>()->body()->printButton()); }, previewShown(app)});
    previewWalk(steps, app, QStringLiteral("statement"));

    // an invoice of 1,000 lines in the print preview
    steps.append({QStringLiteral("invoice preview, 1,000 lines"), [&app] {
        // This invoice exists in memory alone and is not stored in the back end. It is built
        // inside the action, so that work falls in this step.
        nlohmann::json items = nlohmann::json::array();
        // Quantities run through 1 to 7: i = 1 gives 2, i = 6 gives 7 and i = 7 gives 1. Each
        // line's total follows from its quantity, for example 2 at 2.5 is 5.
        for (int i = 1; i <= 1000; ++i)
            items.push_back({{"product_id", i}, {"name", "صنف رقم " + std::to_string(i)}, {"quantity", i % 7 + 1},
                             {"unit_price", 2.5}, {"total", 2.5 * (i % 7 + 1)}});
        const InvoiceModel invoice = InvoiceModel::fromJson({{"id", 77}, {"type", "sale"}, {"customer_name", "سامر الحلبي"},
                                                             {"total", 9000}, {"paid", 4000}, {"remaining", 5000},
                                                             {"discount_type", "percentage"}, {"discount_value", 5},
                                                             {"date", "2026-01-10"}, {"items", items}});
        // The action returns without waiting for the task; previewShown() notices when the dialog
        // has come up. The preview steps appended next scroll it and close it.
        InvoicePdfHelper::previewAndPrintPdf(invoice, app.screen()).then([] {});
    }, previewShown(app)});
    previewWalk(steps, app, QStringLiteral("invoice"));

    // the invoices: the grid, purchases, the side panel, and an invoice's page of 1,000 lines
    const auto invoices = [&app] { return qobject_cast<InvoiceListView *>(app.screen()); };
    // The page is handed an invoice and could look complete before it has asked the back end.
    // Waiting for one finished refresh makes the reload part of the step.
    const auto invoicePageShown = [&app] { auto *page = qobject_cast<InvoiceDetailsView *>(app.top());
        return page && page->refreshesDone() > 0 && settled(); };
    steps.append({QStringLiteral("invoices grid"), [&app] { press(app.shell()->rail()->item(2)); }, screenIs(QStringLiteral("invoices_view"))});
    steps.append({QStringLiteral("invoices: purchases"), [invoices] { press(invoices()->toggleButton(false)); }, settled});
    // The width is compared first, so the panel's details are not asked for until the panel is
    // fully open; then their refresh must have finished too.
    steps.append({QStringLiteral("invoices: side panel"), [invoices] { enter(firstRow(invoices()->list())); }, [invoices] {
        return invoices()->sidePanel()->currentWidth() == SidePanel::defaultWidth && invoices()->panelDetails()->refreshesDone() > 0 && settled(); }});
    steps.append({QStringLiteral("invoices: panel closed"), [invoices] { press(invoices()->panelFrame()->closeButton()); },
                  [invoices] { return invoices()->sidePanel()->currentWidth() == 0 && settled(); }});
    // the invoice as the list holds it: stored and read by the walk, not by the program
    auto longInvoice = std::make_shared<InvoiceModel>();
    steps.append({QStringLiteral("(preparation) an invoice of 1,000 lines in the back end"), [&backend, longInvoice] {
        nlohmann::json items = nlohmann::json::array();
        // Product ids go round 1 to 200: i = 1 gives 2, i = 199 gives 200 and i = 200 gives 1, so
        // each product appears on five lines. A thousand lines of 1 at 2.5 make the total of 2,500
        // stored below.
        for (int i = 1; i <= 1000; ++i)
            items.push_back({{"product_id", 1 + i % 200}, {"name", "صنف رقم " + std::to_string(i)}, {"quantity", 1}, {"unit_price", 2.5}});
        nlohmann::json stored;
        // The closure writes to a local by reference and that local is read right after, so this
        // depends on run() returning after the closure has finished. The stored record, not the
        // one sent, is parsed, as it is what the back end holds.
        backend.run([&backend, &stored, &items] {
            stored = backend.shop().insert("invoices", {{"customer_id", 1}, {"number", "L-LINES"}, {"type", "sale"},
                {"total", 2500.0}, {"paid", 0.0}, {"remaining", 2500.0}, {"status", "unpaid"}, {"date", "2026-01-10"}, {"items", items}});
        });
        *longInvoice = InvoiceModel::fromJson(stored);
    }, settled, true});
    steps.append({QStringLiteral("invoice page, 1,000 lines"), [&app, longInvoice] {
        // The invoice is dereferenced when the step runs, after the preparation has filled it. The
        // new view is handed to the navigator without a parent, and the page's result is dropped.
        PageRoute::push(app.screen(), new InvoiceDetailsView(*longInvoice, false)).then([](QVariant) {});
    }, invoicePageShown});
    steps.append({QStringLiteral("back from the invoice page"), back, shellOnTop});

    // the narrow layout and its more menu
    steps.append({QStringLiteral("narrow window"), resize(960, 700), [&app] {
        return app.shell()->bottomBar()->isVisible() && settled(); }});
    // the customers' rows, a row's page, the form and the payment form as pages
    steps.append({QStringLiteral("narrow: customers"), [&app] { press(app.shell()->bottomBar()->item(3)); },
                  screenIs(QStringLiteral("customers"))});
    // The same click on a tile that opened the side panel in the wide window must push a page
    // here, hence the wait for depth 2.
    steps.append({QStringLiteral("narrow: customer page"), [accounts] {
        if (auto *tile = accounts()->findChild<AccountTile *>())
            Q_EMIT tile->clicked();
    }, [&app] { return app.navigator()->depth() == 2 && settled(); }});
    steps.append({QStringLiteral("narrow: back from the customer page"), back, shellOnTop});
    steps.append({QStringLiteral("narrow: customer form"), [accounts] { press(accounts()->floatingAddButton()); },
                  topIs(QStringLiteral("customer_form"))});
    steps.append({QStringLiteral("narrow: back from the customer form"), back, shellOnTop});
    // Here the form has to be the topmost page itself; in the wide window it was looked for inside
    // a dialog.
    steps.append({QStringLiteral("narrow: payment form"), [&app] { PaymentFormView::open(app.screen()); },
                  topIs(QStringLiteral("payment_form"))});
    steps.append({QStringLiteral("narrow: back from the payment form"), back, shellOnTop});
    steps.append({QStringLiteral("narrow: invoices"), [&app] { press(app.shell()->bottomBar()->item(2)); }, screenIs(QStringLiteral("invoices_view"))});
    steps.append({QStringLiteral("narrow: invoice page"), [invoices] { enter(firstRow(invoices()->list())); }, invoicePageShown});
    steps.append({QStringLiteral("narrow: back from the invoice page"), back, shellOnTop});
    // The menu is a screen of the shell, not a pushed page. Its tiles can therefore be found below
    // app.screen(), and popping a page opened from it returns to it.
    steps.append({QStringLiteral("more menu"), [&app] { press(app.shell()->bottomBar()->item(bottomBarMoreIndex)); },
                  screenIs(QStringLiteral("more_menu"))});
    // Each round ends back on the menu, which the next round needs to find its tile. The object
    // name is built from the key, for example "more_tile_reports".
    for (const QString &key : {QStringLiteral("categories"), QStringLiteral("expenses"), QStringLiteral("suppliers"),
                               QStringLiteral("reports"), QStringLiteral("settings")}) {
        steps.append({QStringLiteral("more: ") + key, [&app, key] {
            press(app.screen()->findChild<MenuTile *>(QStringLiteral("more_tile_") + key)); },
                      [&app] { return app.navigator()->depth() == 2 && settled(); }});
        steps.append({QStringLiteral("more: back from ") + key, back, shellOnTop});
    }
    steps.append({QStringLiteral("wide window"), resize(1280, 800), [&app] {
        return app.shell()->rail()->isVisible() && settled(); }});

    // the catalog: the products grid with its side panel and form, the categories and their form
    const auto products = [&app] { return qobject_cast<ProductsView *>(app.screen()); };
    const auto categories = [&app] { return qobject_cast<CategoriesView *>(app.screen()); };
    const auto dialogWith = [&app](const QString &page) { return [&app, page] {
        QDialog *dialog = openDialog(app.window);
        return dialog && dialog->findChild<QWidget *>(page) && settled(); }; };
    // The first row is used by the next step, so an empty grid does not count as ready.
    steps.append({QStringLiteral("products grid"), [&app] { press(app.shell()->rail()->item(1)); }, [products] {
        return products() && products()->grid()->count() > 0 && settled(); }});
    steps.append({QStringLiteral("products: side panel"), [products] { enter(firstRow(products()->grid())); }, [products] {
        SidePanel *panel = products()->sidePanel();
        return panel->isOpen() && !panel->isAnimating() && settled(); }});
    steps.append({QStringLiteral("products: grid scrolled a screen"), [products] {
        LazyListView *grid = products()->grid();
        // Moves by the height of the visible area, one screen of the grid, from wherever it
        // stands. The side panel is still open at this point.
        grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->value() + grid->viewport()->height()); }, settled});
    steps.append({QStringLiteral("products: add form"), [products] {
        press(products()->findChild<QAbstractButton *>(QStringLiteral("products_add"))); },
                  dialogWith(QStringLiteral("product_form"))});
    steps.append({QStringLiteral("products: form closed"), closeDialog, noDialog});
    steps.append({QStringLiteral("categories"), [&app] { press(app.shell()->rail()->item(6)); }, [categories] {
        return categories() && categories()->bodyName() == QLatin1String("list") && settled(); }});
    steps.append({QStringLiteral("categories: form"), [categories] {
        press(categories()->findChild<QAbstractButton *>(QStringLiteral("categories_add"))); },
                  dialogWith(QStringLiteral("category_form"))});
    steps.append({QStringLiteral("categories: form closed"), closeDialog, noDialog});
    // Categories have no entry on the bottom bar but a tile in the more menu. Narrowing the window
    // while they are chosen must therefore land on that menu.
    steps.append({QStringLiteral("narrow window, categories chosen"), resize(960, 700),
                  screenIs(QStringLiteral("more_menu"))});
    // The narrow layout shows the products in list() where the wide one used grid(). Both belong
    // to the same view, so visibility is checked as well as the count.
    steps.append({QStringLiteral("products list"), [&app] { press(app.shell()->bottomBar()->item(1)); }, [products] {
        return products() && products()->list()->isVisible() && products()->list()->count() > 0 && settled(); }});
    steps.append({QStringLiteral("products: details page"), [products] { enter(firstRow(products()->list())); },
                  topIs(QStringLiteral("product_details"))});
    steps.append({QStringLiteral("products: back from details"), back, shellOnTop});
    // The narrow layout has its own add button under another object name, and the form arrives as
    // a page, not in a dialog.
    steps.append({QStringLiteral("products: form page"), [products] {
        press(products()->findChild<QAbstractButton *>(QStringLiteral("products_bar_add"))); },
                  topIs(QStringLiteral("product_form"))});
    steps.append({QStringLiteral("products: back from the form"), back, shellOnTop});
    steps.append({QStringLiteral("wide again"), resize(1280, 800), [&app] {
        return app.shell()->rail()->isVisible() && settled(); }});

    // the settings area
    const auto settingsTile = [&app](const QString &key) { return [&app, key] {
        press(app.screen()->findChild<MenuTile *>(QStringLiteral("settings_tile_") + key)); }; };
    steps.append({QStringLiteral("settings"), [&app] { press(app.shell()->rail()->item(8)); },
                  screenIs(QStringLiteral("settings"))});
    steps.append({QStringLiteral("basic information"), settingsTile(QStringLiteral("basic_info")),
                  topIs(QStringLiteral("basic_info"))});
    steps.append({QStringLiteral("back from basic information"), back, shellOnTop});
    steps.append({QStringLiteral("support"), settingsTile(QStringLiteral("support")), topIs(QStringLiteral("support"))});
    steps.append({QStringLiteral("back from support"), back, shellOnTop});
    steps.append({QStringLiteral("trash"), settingsTile(QStringLiteral("trash")), topIs(QStringLiteral("trash"))});
    // Starts at 1 because a tab bar begins on its first tab, and setting the index it already has
    // would change nothing. The names come from the view's own table, so a new type joins the walk
    // by itself.
    for (int tab = 1; tab < TrashView::types().size(); ++tab) {
        steps.append({QStringLiteral("trash: ") + TrashView::types()[tab].type, [&app, tab] {
            qobject_cast<TrashView *>(app.top())->tabBar()->setCurrentIndex(tab); }, settled});
    }
    steps.append({QStringLiteral("back from the trash"), back, shellOnTop});
    // the reports: each tab, each period of the sales, the inventory paged to 1,000 products, both debts
    const auto reports = [&app] { return qobject_cast<ReportsView *>(app.screen()); };
    // Turns a test on the bloc's state into a ready condition. The view and settled() are checked
    // first, so the test does not run on another screen or while work is pending.
    const auto reportIs = [reports](auto check) { return [reports, check] {
        return reports() && settled() && check(reports()->bloc()->state()); }; };
    steps.append({QStringLiteral("reports: today's sales"), [&app, &backend] {
        // 1,000 products: the editor's steps left 10,000 in the back end
        backend.run([&backend] {
            nlohmann::json &products = backend.shop().collection("products");
            // Brings the catalog to 1,000 from either side. After the editor steps 10,000 are cut
            // to the first 1,000 and the loop below has nothing to add; had there been 300, it
            // would insert 700.
            if (products.size() > 1000)
                products.erase(products.begin() + 1000, products.end());
            for (int i = int(products.size()); i < 1000; ++i)
                backend.shop().insert("products", {{"name", "منتج " + std::to_string(i)}, {"category_id", 1}, {"buy_price", 2.5},
                                                   {"sell_price", 3.0}, {"quantity", i % 40}});
        });
        press(app.shell()->rail()->item(7)); }, reportIs([](const ReportsState &s) {
        return std::holds_alternative<ProfitLossLoaded>(s); })});
    // "today" comes last because the sales open on it. Beginning with "week" makes each press a
    // real change of period.
    for (const QString &period : {QStringLiteral("week"), QStringLiteral("month"), QStringLiteral("year"), QStringLiteral("today")}) {
        steps.append({QStringLiteral("reports: sales of ") + period, [reports, period] {
            press(reports()->salesBody()->pill(period)); }, reportIs([period](const ReportsState &s) {
            // Comparing the period matters: the previous period's figures are also a loaded state
            // and would otherwise pass before the new ones arrive.
            const auto *loaded = std::get_if<ProfitLossLoaded>(&s);
            return loaded && loaded->period == period; })});
    }
    steps.append({QStringLiteral("reports: profits"), [reports] { press(reports()->desktopTabs()[1]); },
                  [reports] { return reports() && reports()->profitBody() && settled(); }});
    steps.append({QStringLiteral("reports: inventory"), [reports] { press(reports()->desktopTabs()[2]); },
                  [reports] { return reports() && reports()->inventoryBody() && settled(); }});
    // The work is in the ready condition. Each time it is asked it scrolls to the current end,
    // which calls for the next page; the end then moves further down as rows arrive. It holds once
    // the state has no more pages and none on the way.
    steps.append({QStringLiteral("reports: inventory paged to 1,000"), [] {}, [reports] {
        LazyListView *list = reports()->inventoryBody()->list();
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const auto *loaded = std::get_if<InventoryLoaded>(&reports()->bloc()->state());
        return loaded && !loaded->hasMore && !loaded->isLoadingMore && settled(); }});
    steps.append({QStringLiteral("reports: customers' debts"), [reports] { press(reports()->desktopTabs()[3]); },
                  [reports] { return reports() && reports()->debtsBody() && settled(); }});
    // The tab shows customers first, so this switches to the suppliers and the next step back
    // again; showsSuppliers() tells the two apart, as the body exists in both cases.
    steps.append({QStringLiteral("reports: suppliers' debts"), [reports] { press(reports()->debtsBody()->suppliersButton()); },
                  [reports] { return reports()->debtsBody() && reports()->debtsBody()->showsSuppliers() && settled(); }});
    steps.append({QStringLiteral("reports: customers' debts again"), [reports] { press(reports()->debtsBody()->customersButton()); },
                  [reports] { return reports()->debtsBody() && !reports()->debtsBody()->showsSuppliers() && settled(); }});
    steps.append({QStringLiteral("home"), [&app] { press(app.shell()->rail()->item(0)); },
                  screenIs(QStringLiteral("home_content"))});
    return steps;
}

} // namespace

int main(int argc, char **argv)
{
    tuneAllocator();
    // Has to be set before the application object is created, as Qt picks its platform plugin
    // there. A value already in the environment is kept, so the walk can also run on a real
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    app.explain = app.arguments().contains(QStringLiteral("--explain"));
    // Without the option the index is -1 and the pattern is empty. If --profile is the last
    // argument, value() is asked beyond the end of the list and returns an empty string too, so
    // profiling stays off.
    const qsizetype profileAt = app.arguments().indexOf(QStringLiteral("--profile"));
    PerfControl perf(profileAt >= 0 ? app.arguments().value(profileAt + 1) : QString());
    QApplication::setApplicationName(QStringLiteral("vortelan-ui-stall"));
    // The walk closes dialogs and deletes the main window while it still needs the event loop, so
    // closing a window must not ask the application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    // These three are destroyed in reverse order: the shell, then the back end, then the temporary
    // directory.
    QTemporaryDir dir;
    BackendHost backend;
    App shell;
    if (const std::optional<QString> problem = prepareWalk(app, dir, backend, shell)) {
        std::fprintf(stderr, "ui_stall: %s\n", qPrintable(*problem));
        return 1;
    }
    QMainWindow *window = shell.window;

    StallMeter meter;
    app.beats = meter.beatCount();
    // Started before the window is shown, so the cost of showing it is measured as well, under the
    // name "start".
    meter.start();
    meter.setStep(QStringLiteral("start"));
    window->show();

    const QList<Step> steps = walk(shell, backend);
    int failed = 0;
    for (const Step &step : steps) {
        // The step's name is set before its action runs, so gaps from then on are filed under it.
        // The second argument is false for preparation steps, which keeps them out of the overall
        // figures.
        meter.setStep(step.name, !step.preparation);
        app.step = step.name;
        perf.enter(step.name);
        step.act();
        // Later steps count on the screen this one should have reached, so the walk ends at the
        // first that does not become ready. The figures gathered so far are still printed, and the
        // exit code tells of the failure.
        if (!waitFor(step.ready)) {
            std::fprintf(stderr, "ui_stall: step \"%s\" did not finish\n", qPrintable(step.name));
            ++failed;
            break;
        }
        idle(250);  // what the step set off after it looked ready
        perf.leave();
    }
    // Gives the teardown its own name, so deleting the window is not charged to the last step of
    // the walk.
    meter.setStep(QStringLiteral("end"));
    delete window;
    QCoreApplication::processEvents();
    // Waits up to 5 s for outstanding work to end after the window is gone; the result is ignored,
    // so running out of time here does not fail the benchmark.
    waitFor(settled, 5000);

    const auto longest = [](const std::vector<double> &values) {
        // An empty list gives 0, since max_element would return the end iterator, which must not
        // be dereferenced.
        return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
    };
    const double worst = longest(meter.gaps());
    const double worstCpu = longest(meter.cpuGaps());
    std::printf("ui_stall: %lld steps, %zu beats of a 1 ms heartbeat on the UI thread\n",
                static_cast<long long>(steps.size()), meter.gaps().size());
    std::printf("  %-44s %8s %8s\n", "", "longest", "p99");
    std::printf("  %-44s %5.1f ms %5.2f ms\n", "gap without the event loop, by the clock", worst,
                StallMeter::percentile(meter.gaps(), 0.99));
    std::printf("  %-44s %5.1f ms %5.2f ms\n", "the same in the thread's processor time", worstCpu,
                StallMeter::percentile(meter.cpuGaps(), 0.99));
    // A gap of exactly 16.0 ms still meets the goal. The two verdicts can differ: a thread kept
    // waiting for a processor adds to the clock but not to its processor time.
    std::printf("  goal, no gap above 16 ms: %s by the clock, %s in processor time\n", worst <= 16.0 ? "met" : "missed",
                worstCpu <= 16.0 ? "met" : "missed");
    std::printf("  (the clock counts the time a busy machine keeps the thread waiting for a processor too)\n");
    QList<std::tuple<double, double, QString>> byStep;
    // The pair holds the clock time first and the processor time second. They are swapped here so
    // that processor time is element 0, which is what the sort and the cut at 16 ms use.
    for (auto it = meter.worstByStep().begin(); it != meter.worstByStep().end(); ++it)
        byStep.append({it.value().second, it.value().first, it.key()});
    std::sort(byStep.begin(), byStep.end(), [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
    // every step over the goal, at least the worst eight; --all lists every step
    qsizetype listed = std::min<qsizetype>(8, byStep.size());
    // Works because the list is sorted downwards: the first step at or below 16 ms ends the count.
    // With eleven steps over the goal eleven are listed, with three over it eight, and with five
    // steps in all just those five.
    while (listed < byStep.size() && std::get<0>(byStep[listed]) > 16.0)
        ++listed;
    if (app.arguments().contains(QStringLiteral("--all")))
        listed = byStep.size();
    std::printf("  worst steps (processor time, clock):\n");
    for (qsizetype i = 0; i < listed; ++i)
        std::printf("    %6.1f ms %6.1f ms  %s\n", std::get<0>(byStep[i]), std::get<1>(byStep[i]),
                    qPrintable(std::get<2>(byStep[i])));
    if (app.explain)
        app.printSlowest();
    // Takes the store off the helper, a static setting, before the objects local to main() are
    // destroyed.
    SecureStorageHelper::setStoreForTesting(nullptr);
    // 0 means the walk was completed, 1 above that it could not be set up, and 2 that a step did
    // not finish. A missed 16 ms goal is printed but does not change the exit code.
    return failed ? 2 : 0;
}
