/*
 * Builds the editor's widgets around one InvoiceDraft and keeps them in step with it. A user's
 * action goes to the draft first, and rows, totals and buttons are then redrawn from it by
 * refreshRow, refreshTotals and render. save() hands the draft's submission to the invoices bloc,
 * whose listener, set up in the constructor, closes the form on success and unlocks it on an
 * error. Between the two m_isSaving is true, which blocks a second save, the back button and Esc.
 */
#include "features/invoices/presentation/views/create_invoice_view.h"

#include "core/di/service_locator.h"
#include "core/utils/money.h"
#include "core/utils/typed_amount.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_primary_button.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/card_paint.h"
#include "core/widgets/currency_toggle.h"
#include "core/widgets/app_gradient_bar.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/input_filter.h"
#include "core/widgets/syp_input_row.h"
#include "core/widgets/ui_helpers.h"
#include "features/categories/data/repositories/categories_repository.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "features/invoices/presentation/bloc/invoice_bloc.h"
#include "features/invoices/presentation/widgets/invoice_cart_item_widget.h"
#include "features/invoices/presentation/widgets/invoice_discount_section.h"
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"
#include "features/invoices/presentation/widgets/invoice_product_search_dialog.h"
#include "features/products/data/repositories/products_repository.h"
#include "features/products/presentation/bloc/products_bloc.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "kit/ui/bloc_provider.h"
#include "kit/ui/screen_scale.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Green marks sales and purchases, red marks returns. The deep shade ends the title bar's
// gradient, and the light one fills the total box, the add button and a read-only paid row.
const QColor kGreen(0x05, 0x96, 0x69);
const QColor kGreenDeep(0x04, 0x78, 0x57);
const QColor kGreenLight(0xF0, 0xFD, 0xF4);
const QColor kRed(0xEF, 0x44, 0x44);
const QColor kRedDeep(0xB9, 0x1C, 0x1C);
const QColor kRedLight(0xFF, 0xF1, 0xF2);

// The editor's title bar runs from its top left corner to its bottom right one.
QLinearGradient diagonal(const QColor &from, const QColor &to)
{
    QLinearGradient g(0, 0, 1, 1);
    // Makes the coordinates above fractions of the painted box, so 0 to 1 spans the bar at
    // whatever size it has.
    g.setCoordinateMode(QGradient::ObjectBoundingMode);
    g.setColorAt(0, from);
    g.setColorAt(1, to);
    return g;
}

// The last label also serves any type that is none of the three compared here.
QString typeLabel(const QString &type)
{
    if (type == InvoiceModel::typeSale)
        return QStringLiteral("مبيعات");
    if (type == InvoiceModel::typePurchase)
        return QStringLiteral("مشتريات");
    if (type == InvoiceModel::typeSaleReturn)
        return QStringLiteral("مرتجع مبيعات");
    return QStringLiteral("مرتجع مشتريات");
}

QString moneyText(qint64 cents)
{
    return centsText(cents) + QStringLiteral(" $");
}

// Wraps the text in a left-to-right isolate (U+2066 to U+2069), so the right-to-left layout around
// it cannot move the dollar sign or a minus to the other side of the figure.
QString isolated(const QString &text)
{
    return QStringLiteral("\u2066") + text + QStringLiteral("\u2069");
}

} // namespace

// The base class is built first, before m_draft exists, so title and colours are read from the
// arguments. Both are moved into the draft only after that. An edited invoice's own type wins over
// `type`, as in the draft.
CreateInvoiceView::CreateInvoiceView(std::optional<InvoiceModel> invoice, QString type, QWidget *parent)
    : FormScaffold(titleFor(invoice ? invoice->type : type, invoice.has_value()),
                   (invoice ? invoice->type : type).contains(QLatin1String("return")) ? diagonal(kRed, kRedDeep)
                                                                                       : diagonal(kGreen, kGreenDeep),
                   parent),
      m_draft(std::move(type), std::move(invoice))
{
    setObjectName(QStringLiteral("create_invoice"));
    setWindowTitle(titleFor(m_draft.type(), m_draft.isEditMode()));
    const QColor accent = primaryColor();

    // the four state holders live exactly as long as the editor
    m_invoicesBloc = new InvoicesBloc(sl.get<InvoicesRepository>(), this);
    m_productsBloc = new ProductsBloc(sl.get<CategoriesRepository>(), sl.get<ProductsRepository>(), this);
    // A sale asks first for products in stock only; for the other types the filter is empty and
    // all are requested.
    m_productsBloc->add(LoadProducts{QString(), m_draft.rules().firstProductsInStock});
    m_customersBloc = new CustomersBloc(sl.get<CustomersRepository>(), this);
    m_customersBloc->add(LoadCustomers{QString()});
    m_suppliersBloc = new SuppliersBloc(sl.get<SuppliersRepository>(), this);
    m_suppliersBloc->add(LoadSuppliers{QString()});
    provideBloc<InvoicesBloc>(this, m_invoicesBloc);
    provideBloc<ProductsBloc>(this, m_productsBloc);
    provideBloc<CustomersBloc>(this, m_customersBloc);
    provideBloc<SuppliersBloc>(this, m_suppliersBloc);

    // the person
    const QString personLabel = m_draft.rules().customers ? QStringLiteral("الزبون") : QStringLiteral("المورد");
    m_person = new InvoicePersonDropdown(m_draft.type(), accent, m_draft.personId(), personLabel,
                                         [this](qint64 id, const QString &name) { choosePerson(id, name); },
                                         m_customersBloc, m_suppliersBloc, bodyWidget());
    // The dropdown's constructor took only the id; this adds the name the draft already knows from
    // an edited invoice.
    m_person->setSelection(m_draft.personId(), m_draft.personName());
    body()->addWidget(m_person);

    // the cart
    m_cartBox = box(QStringLiteral("invoice_cart"));
    auto *cartColumn = new QVBoxLayout(m_cartBox);
    m_cartHeading = new QLabel(QStringLiteral("قائمة المواد المضافة"), m_cartBox);
    m_cartHeading->setTextFormat(Qt::PlainText);
    cartColumn->addWidget(m_cartHeading);
    m_emptyCart = new QLabel(QStringLiteral("السلة فارغة"), m_cartBox);
    m_emptyCart->setObjectName(QStringLiteral("invoice_cart_empty"));
    m_emptyCart->setTextFormat(Qt::PlainText);
    m_emptyCart->setAlignment(Qt::AlignCenter);
    cartColumn->addWidget(m_emptyCart);
    m_rows = new QVBoxLayout;
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    cartColumn->addLayout(m_rows);
    auto *divider = new QFrame(m_cartBox);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::hairline.name()));
    cartColumn->addWidget(divider);
    m_addProducts = new QPushButton(AppIcons::icon(AppIcon::add, accent), QStringLiteral("البحث وإضافة مادة"), m_cartBox);
    m_addProducts->setObjectName(QStringLiteral("invoice_add_products"));
    m_addProducts->setCursor(Qt::PointingHandCursor);
    m_addProducts->setAccessibleName(m_addProducts->text());
    connect(m_addProducts, &QPushButton::clicked, this, &CreateInvoiceView::openProductPicker);
    cartColumn->addWidget(m_addProducts, 0, Qt::AlignHCenter);
    body()->addWidget(m_cartBox);
    // Must come after the person field and the add button are made, because addRow links the Tab
    // order to both.
    for (const CartEntry &entry : m_draft.cart())
        addRow(entry);

    // the discount of a sale; its field is the editor's
    m_discountField = new QLineEdit;
    m_discountField->setLayoutDirection(Qt::LeftToRight);
    // Filled before its textChanged listener is connected, so opening an invoice with a discount
    // does not count as an edit.
    m_discountField->setText(m_draft.discountText());
    if (m_draft.rules().discount) {
        // A subtotal that cannot be counted starts as 0 here; refreshTotals at the end of the
        // constructor replaces it with "none".
        m_discount = new InvoiceDiscountSection(centsToDollars(m_draft.subtotalCents().value_or(0)), m_draft.discountType(),
                                                m_discountField, accent, lightPrimaryColor(),
                                                [this](const QString &kind) { setDiscountType(kind); }, bodyWidget());
        body()->addWidget(m_discount);
    } else {
        // No section lays the field out for this type, so the view takes it as a hidden child.
        // Without a parent it would never be deleted, and the listener below still needs it to
        // exist.
        m_discountField->setParent(this);
        m_discountField->hide();
    }

    // the final total
    m_summary = new QWidget(bodyWidget());
    m_summary->setObjectName(QStringLiteral("invoice_summary"));
    m_summary->setAttribute(Qt::WA_StyledBackground);
    auto *summaryRow = new QHBoxLayout(m_summary);
    m_totalCaption = new QLabel(QStringLiteral("الإجمالي النهائي"), m_summary);
    m_totalCaption->setTextFormat(Qt::PlainText);
    // With its own width ignored, the caption gives way when space is short and the figure beside
    // it keeps its full width.
    m_totalCaption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_total = new QLabel(m_summary);
    m_total->setObjectName(QStringLiteral("invoice_total"));
    m_total->setTextFormat(Qt::PlainText);
    summaryRow->addWidget(m_totalCaption, 1);
    summaryRow->addWidget(m_total);
    body()->addWidget(m_summary);

    // the payment
    m_paymentBox = box(QStringLiteral("invoice_payment"));
    auto *paymentColumn = new QVBoxLayout(m_paymentBox);
    m_paymentHeading = new QLabel(QStringLiteral("تفاصيل الدفع (القبض)"), m_paymentBox);
    m_paymentHeading->setTextFormat(Qt::PlainText);
    paymentColumn->addWidget(m_paymentHeading);
    // Starts on dollars because a new draft does; the two must agree from the start, also for an
    // edited invoice.
    m_toggle = new CurrencyToggle(true, [this](bool isUsd) { setUsd(isUsd); }, accent, m_paymentBox);
    m_toggle->setObjectName(QStringLiteral("invoice_currency"));
    paymentColumn->addWidget(m_toggle);
    m_pounds = new QLineEdit;
    m_pounds->setObjectName(QStringLiteral("invoice_pounds"));
    m_pounds->setAccessibleName(QStringLiteral("المدفوع سوري"));
    m_rate = new QLineEdit;
    m_rate->setObjectName(QStringLiteral("invoice_rate"));
    m_rate->setAccessibleName(QStringLiteral("سعر الصرف"));
    m_sypRow = new SypInputRow(m_pounds, m_rate, accent, m_paymentBox);
    // numbers read left to right while typed ("12." must not show as ".12"), at the field's end
    for (QLineEdit *number : {m_pounds, m_rate}) {
        number->setLayoutDirection(Qt::LeftToRight);
        number->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    }
    // Only hidden for now: render shows the row whenever the draft is in pounds.
    m_sypRow->hide();
    paymentColumn->addWidget(m_sypRow);
    m_paidRow = new QWidget(m_paymentBox);
    m_paidRow->setObjectName(QStringLiteral("invoice_paid_row"));
    m_paidRow->setAttribute(Qt::WA_StyledBackground);
    auto *paidLine = new QHBoxLayout(m_paidRow);
    m_paidCaption = new QLabel(QStringLiteral("المبلغ المدفوع بالدولار"), m_paidRow);
    m_paidCaption->setTextFormat(Qt::PlainText);
    m_paid = new QLineEdit(m_paidRow);
    m_paid->setObjectName(QStringLiteral("invoice_paid"));
    m_paid->setAccessibleName(m_paidCaption->text());
    m_paid->setFrame(false);
    m_paid->setLayoutDirection(Qt::LeftToRight);
    // the amount reads "115.38 $" as every amount does: the figure against the sign at its right
    m_paid->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_paid->setPlaceholderText(QStringLiteral("0.00"));
    m_paid->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Digits of other scripts, signs and separators other than the point are kept out of the
    // field, so what is typed can be read as a plain amount.
    keepOnlyCharacters(m_paid, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
    m_paid->setText(m_draft.paidText());
    m_paidCaption->setBuddy(m_paid);
    m_paidSuffix = new QLabel(QStringLiteral("$"), m_paidRow);
    // right to left: the caption at the start, the field at the end, the sign between
    paidLine->addWidget(m_paidCaption, 1);
    paidLine->addWidget(m_paidSuffix);
    paidLine->addWidget(m_paid);
    paymentColumn->addWidget(m_paidRow);
    body()->addWidget(m_paymentBox);

    m_save = new AppPrimaryButton(m_draft.isEditMode() ? QStringLiteral("حفظ التعديلات") : QStringLiteral("اعتماد وحفظ الفاتورة"),
                                  [this] { save(); }, false, bodyWidget());
    m_save->setObjectName(QStringLiteral("invoice_save"));
    m_save->setAccessibleName(m_save->text());
    m_save->setFillColor(accent);
    body()->addWidget(m_save);
    body()->addStretch(1);

    // the listeners come after the prefill, so the prefill sets none of them off
    connect(m_paid, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited reports only the user's typing, so the setText calls that show a computed
        // amount do not come back here as input.
        if (m_draft.isUsd())
            m_draft.setPaidText(text);
    });
    connect(m_pounds, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The draft recomputes the amount first, then the paid field copies its text. In dollar
        // mode the pounds are only remembered, and the paid field keeps what the user typed.
        m_draft.setPoundsText(text);
        if (!m_draft.isUsd())
            m_paid->setText(m_draft.paidText());
    });
    connect(m_rate, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setRateText(text);
        if (!m_draft.isUsd())
            m_paid->setText(m_draft.paidText());
    });
    connect(m_discountField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setDiscountText(text);
        refreshTotals();
    });

    listenTo(m_invoicesBloc, this, [this](const InvoicesState &state) {
        if (const auto *success = std::get_if<InvoiceActionSuccess>(&state)) {
            // Success ends here without a render, as the form is closing; the `true` passed on
            // tells the opener that something was saved.
            m_isSaving = false;
            showAppSnackBar(this, success->message.isEmpty() ? QStringLiteral("تمت العملية بنجاح ✅") : success->message);
            closeForm(this, true);
            return;
        }
        if (const auto *error = std::get_if<InvoicesError>(&state)) {
            // Cleared before render runs below, otherwise the save and back buttons would stay
            // disabled after a failed save.
            m_isSaving = false;
            showAppSnackBar(this, error->message.isEmpty() ? QStringLiteral("حدث خطأ ❌") : error->message, true);
        }
        render();
    });

    // a sale without the mouse: Ctrl+F (or Insert) opens the product picker, Ctrl+S saves
    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this, this, &CreateInvoiceView::openProductPicker);
    find->setContext(Qt::WindowShortcut);
    auto *insert = new QShortcut(QKeySequence(Qt::Key_Insert), this, this, &CreateInvoiceView::openProductPicker);
    insert->setContext(Qt::WindowShortcut);
    auto *saving = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, this, [this] {
        // The button's state already holds every condition of render, so the shortcut works
        // exactly when a click would.
        if (m_save->isEnabled())
            save();
    });
    saving->setContext(Qt::WindowShortcut);

    // Bound only now because applyScale touches nearly every widget made above and checks none of
    // them for null.
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    // Silent, so an edited invoice whose percentage is too high does not greet the user with an
    // error; the next recalculation reports it.
    refreshTotals(false);
    render();
}

// Closes the blocs while the draft and the other members still exist. As child objects they are
// deleted only by the QObject base, after those members are gone.
CreateInvoiceView::~CreateInvoiceView()
{
    for (BlocBase *bloc : {static_cast<BlocBase *>(m_invoicesBloc), static_cast<BlocBase *>(m_productsBloc),
                           static_cast<BlocBase *>(m_customersBloc), static_cast<BlocBase *>(m_suppliersBloc)})
        bloc->close();
}

// Called while the base class is still being built, so it may use nothing but its arguments.
QString CreateInvoiceView::titleFor(const QString &type, bool editing)
{
    return (editing ? QStringLiteral("تعديل فاتورة ") : QStringLiteral("إنشاء فاتورة ")) + typeLabel(type);
}

QColor CreateInvoiceView::primaryColor() const
{
    return m_draft.isReturn() ? kRed : kGreen;
}

QColor CreateInvoiceView::lightPrimaryColor() const
{
    return m_draft.isReturn() ? kRedLight : kGreenLight;
}

QSize CreateInvoiceView::sizeHint() const
{
    const ScreenScale &s = ScreenScale::instance();
    return {s.wi(720), s.hi(900)};
}

// Runs at every show, not just the first: it watches the current window for Esc, serves a pending
// focus request, and sets the starting focus once.
void CreateInvoiceView::showEvent(QShowEvent *event)
{
    FormScaffold::showEvent(event);
    // the dialog frame closes on Esc: not while a save runs (see eventFilter)
    if (QWidget *frame = window(); frame != this && frame != m_escapeWatched) {
        // Skipped when the view is its own window or this window is already watched. After a move
        // into another window the new one is watched, and eventFilter ignores the old.
        frame->installEventFilter(this);
        m_escapeWatched = frame;
    }
    if (m_focusOnShow) {
        // shown again under a closed page (the product picker)
        QTimer::singleShot(0, this, [self = QPointer<CreateInvoiceView>(this)] {
            // The call is delayed to the next turn of the event loop, when the view may be gone or
            // the request already served.
            if (!self || !self->m_focusOnShow)
                return;
            QWidget *target = self->m_focusOnShow;
            // Cleared before it is used, so one request moves the focus once and later shows leave
            // it alone.
            self->m_focusOnShow = nullptr;
            if (target->isVisible()) {
                target->setFocus(Qt::OtherFocusReason);
                self->ensureVisible(target);
            }
        });
    }
    if (m_focusedOnce)
        return;
    // Set at once, not in the delayed call, so a second show before the timer fires does not queue
    // another.
    m_focusedOnce = true;
    // the keyboard starts where the work does: the person of a new invoice, else the products;
    // after the page stack or the dialog has given its first control the focus
    QTimer::singleShot(0, this, [self = QPointer<CreateInvoiceView>(this)] {
        if (!self)
            return;
        if (self->m_draft.personId())
            self->m_addProducts->setFocus(Qt::OtherFocusReason);
        else
            self->m_person->focusField();
    });
}

bool CreateInvoiceView::eventFilter(QObject *watched, QEvent *event)
{
    // while a save runs the editor stays, so its outcome is shown and the opener reloads after it
    if (watched == m_escapeWatched && m_isSaving
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Qt sends ShortcutOverride before the key press. Accepting it keeps Esc from setting off
        // a shortcut, and the key press that follows is swallowed here too, so the dialog never
        // sees it.
        event->accept();
        return true;
    }
    return FormScaffold::eventFilter(watched, event);
}

void CreateInvoiceView::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button as Space does (a push button outside a dialog and a tool
    // button leave Enter alone)
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Only a plain Enter gets here: the keypad's own modifier is allowed, since its Enter key
        // carries it, while Ctrl+Enter and the like go to the base class.
        auto *button = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
        // The focus widget can lie outside the editor or be no button at all; both cases fall
        // through to the normal handling.
        if (button && isAncestorOf(button) && button->isEnabled()) {
            button->animateClick();
            return;
        }
    }
    FormScaffold::keyPressEvent(event);
}

QWidget *CreateInvoiceView::box(const QString &name)
{
    // painted, not styled: a style sheet on the cart's box would be consulted by every control of
    // every line as it is polished
    auto *widget = new CardBox(bodyWidget());
    widget->setObjectName(name);
    // applyScale uses the layout of every box in this list without a check, so whoever calls box()
    // must give the result a layout before the first scaling.
    m_boxes << widget;
    return widget;
}

InvoiceCartItemWidget *CreateInvoiceView::cartRow(quint64 key) const
{
    const auto found = m_rowByKey.find(key);
    return found == m_rowByKey.end() ? nullptr : found->second;
}

// Follows the draft's order, which is the order on screen, not the order of the map.
QList<InvoiceCartItemWidget *> CreateInvoiceView::cartRows() const
{
    QList<InvoiceCartItemWidget *> rows;
    for (const CartEntry &entry : m_draft.cart())
        rows << cartRow(entry.key);
    return rows;
}

// Call it once the entry is in the draft: the cart's size decides where the Tab chain is joined.
void CreateInvoiceView::addRow(const CartEntry &entry)
{
    // The callbacks capture this copy of the key, not the entry, whose address changes as the cart
    // grows.
    const quint64 key = entry.key;
    auto *row = new InvoiceCartItemWidget(
        entry, primaryColor(), m_draft.allowsOverStock(), [this, key](qint64 quantity) { setQuantity(key, quantity); },
        [this, key](double price) { setPrice(key, price); }, [this, key] { removeItem(key); }, m_cartBox);
    m_rows->addWidget(row);
    row->show();  // at once, not at the layout's queued show: Tab reaches it straight away
    // Tab goes through the lines in their order, before the add button under them
    QWidget *before = m_draft.cart().size() > 1 ? static_cast<QWidget *>(m_lastRowControl) : m_person->field();
    const QList<QWidget *> controls{row->priceButton(), row->minusButton(), row->quantityButton(), row->plusButton(),
                                    row->removeButton()};
    for (QWidget *control : controls) {
        // There is no previous control while the first of several prefilled lines is added, so
        // that link is left out.
        if (before)
            QWidget::setTabOrder(before, control);
        before = control;
    }
    // Ties the end of the chain to the add button again, as the new line now stands between it and
    // the former last line.
    QWidget::setTabOrder(before, m_addProducts);
    m_lastRowControl = static_cast<QWidget *>(row->removeButton());
    m_rowByKey.emplace(key, row);
}

// Does nothing for a key without a line, such as the 0 of a refused product that is not in the
// cart.
void CreateInvoiceView::refreshRow(quint64 key)
{
    if (const CartEntry *entry = m_draft.entry(key))
        refreshProductRows(entry->productId);
}

void CreateInvoiceView::refreshProductRows(qint64 productId)
{
    // the lines of one product share its stock limit: a change of one moves the others' caps
    for (const CartEntry &entry : m_draft.cart()) {
        if (entry.productId != productId)
            continue;
        if (InvoiceCartItemWidget *row = cartRow(entry.key))
            row->setItem(entry);
    }
}

// A refused product does not stop the ones after it; each refusal shows its own message. Totals
// and buttons are refreshed once, after the last product.
void CreateInvoiceView::addItemsToCart(const std::vector<nlohmann::json> &products)
{
    for (const nlohmann::json &product : products) {
        const InvoiceDraft::AddOutcome outcome = m_draft.addProduct(product);
        switch (outcome.kind) {
        case InvoiceDraft::AddOutcome::Kind::added:
            addRow(*m_draft.entry(outcome.key));
            break;
        case InvoiceDraft::AddOutcome::Kind::raised:
            refreshRow(outcome.key);
            break;
        case InvoiceDraft::AddOutcome::Kind::refused:
            refreshRow(outcome.key);  // its limit may have moved
            showAppSnackBar(this, outcome.message, true);
            break;
        }
    }
    refreshTotals();
    render();
}

void CreateInvoiceView::choosePerson(qint64 id, const QString &name)
{
    m_draft.choosePerson(id, name);
    m_person->setSelection(id, name);
    render();
}

// When the draft refuses, nothing is redrawn. No render is needed either, since the save button
// depends on there being a line, not on its quantity.
void CreateInvoiceView::setQuantity(quint64 key, qint64 quantity)
{
    if (m_draft.setQuantity(key, quantity)) {
        refreshRow(key);
        refreshTotals();
    }
}

void CreateInvoiceView::setPrice(quint64 key, double price)
{
    if (m_draft.setPrice(key, price)) {
        refreshRow(key);
        refreshTotals();
    }
}

void CreateInvoiceView::removeItem(quint64 key)
{
    // Row and product id are looked up first, because the draft forgets the entry in remove().
    InvoiceCartItemWidget *row = cartRow(key);
    const CartEntry *entry = m_draft.entry(key);
    const qint64 productId = entry ? entry->productId : 0;
    if (!m_draft.remove(key))
        return;
    // The other lines of this product may now take over what the removed one held.
    refreshProductRows(productId);
    m_rowByKey.erase(key);
    // If the Tab chain ended in this row, the end moves to the last remaining line's bin.
    // Otherwise the next addRow would chain from a control about to be deleted.
    if (m_lastRowControl && row && row->isAncestorOf(m_lastRowControl))
        m_lastRowControl = m_draft.cart().empty() ? nullptr
                                                  : static_cast<QWidget *>(cartRow(m_draft.cart().back().key)->removeButton());
    if (row) {
        // the focus goes on to the next line's bin, or to the add button
        const bool hadFocus = row->isAncestorOf(QApplication::focusWidget());
        // Qt moves the focus away from a widget being hidden, so hadFocus had to be read before
        // this.
        row->hide();
        // Deleted later, not now: this method is called from the row's own callback, and the row
        // must outlive that call.
        row->deleteLater();
        if (hadFocus)
            m_addProducts->setFocus(Qt::TabFocusReason);
    }
    refreshTotals();
    render();
}

void CreateInvoiceView::setDiscountType(const QString &kind)
{
    m_draft.setDiscountType(kind);
    if (m_discount)
        m_discount->setDiscountType(kind);
    refreshTotals();
}

void CreateInvoiceView::setUsd(bool isUsd)
{
    m_draft.setUsd(isUsd);
    m_toggle->setIsUsd(isUsd);
    // The draft may have recomputed the amount from pounds and rate on the way back to them. Going
    // to dollars leaves the text as the starting point for typing.
    if (!isUsd)
        m_paid->setText(m_draft.paidText());
    // Shows the pounds row, which has to happen before the focus call below: a hidden field cannot
    // take the focus.
    render();
    if (!isUsd)
        m_pounds->setFocus(Qt::TabFocusReason);
}

// Reads everything from the draft again and stores no figure itself. Call it after any change to a
// quantity, a price, a line or the discount.
void CreateInvoiceView::refreshTotals(bool announce)
{
    // at every recalculation while the percent stays above 100, not only when it is typed
    if (announce && m_draft.discountOverLimit())
        showAppSnackBar(this, InvoiceDraft::discountLimitMessage(), true);
    const std::optional<qint64> subtotal = m_draft.subtotalCents();
    // Passes "none" on as such, so the section can tell an uncountable subtotal from an empty
    // cart's 0.
    if (m_discount)
        m_discount->setSubtotal(subtotal ? std::optional<double>(centsToDollars(*subtotal)) : std::nullopt);
    // a sum too large to count shows no figure; the save says why it is refused
    const std::optional<qint64> totalCents = m_draft.totalCents();
    const QString total = totalCents ? moneyText(*totalCents) : QStringLiteral("—");
    // The direction marks go into the visible text only; the accessible name gets the bare figure,
    // or the reason in words where the label shows a dash.
    m_total->setText(isolated(total));
    m_total->setAccessibleName(QStringLiteral("الإجمالي النهائي ")
                               + (totalCents ? total : InvoiceDraft::uncountableTotalMessage()));
}

// Derives visibility and enabled states from the bloc's state, m_isSaving and the draft, so it can
// be called at any time and as often as needed. It must follow a change of person, currency or
// saving state, and of the cart between empty and filled.
void CreateInvoiceView::render()
{
    const bool loading = std::holds_alternative<InvoicesLoading>(m_invoicesBloc->state());
    setBusy(loading);
    m_emptyCart->setVisible(m_draft.cart().empty());
    m_sypRow->setVisible(!m_draft.isUsd());
    m_paid->setReadOnly(!m_draft.isUsd());
    m_paidRow->setProperty("readOnly", !m_draft.isUsd());
    m_save->setLoading(loading);
    // m_isSaving is tested besides the loading state because save() sets it before the bloc is
    // given the event.
    m_save->setEnabled(!loading && !m_isSaving && m_draft.canSave());
    // leaving while a save runs would hide its outcome: a refusal never shown, a list reloaded
    // before the answer
    if (IconButton *back = bar()->backButton())
        back->setEnabled(!loading && !m_isSaving);
    applyPaidRowStyle();
}

void CreateInvoiceView::applyPaidRowStyle()
{
    // only when it changes: a style sheet set again polishes the row anew
    const bool readOnly = !m_draft.isUsd();
    // The last applied mode and scale are kept as properties on the row, with the scaled width of
    // 1000 standing for the scale. On the first call neither property exists, so the style is set.
    if (m_paidRow->property("styledReadOnly").isValid() && m_paidRow->property("styledReadOnly").toBool() == readOnly
        && m_paidRow->property("styledScale").toDouble() == ScreenScale::instance().w(1000))
        return;
    m_paidRow->setProperty("styledReadOnly", readOnly);
    m_paidRow->setProperty("styledScale", ScreenScale::instance().w(1000));
    const ScreenScale &s = ScreenScale::instance();
    m_paidRow->setStyleSheet(QStringLiteral("#invoice_paid_row { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                 .arg((readOnly ? lightPrimaryColor() : AppColors::white).name(), AppColors::hairline.name())
                                 .arg(s.ri(10)));
}

void CreateInvoiceView::openProductPicker()
{
    // The shortcuts reach this method even while the page is busy, when a changed cart would no
    // longer match what is being saved.
    if (isBusy())
        return;
    // a page over the editor: the keyboard comes back to the add button however it closes
    if (!qobject_cast<QDialog *>(window()))
        m_focusOnShow = m_addProducts;
    // The picker may answer after the editor has been destroyed, so the callback holds a guarded
    // pointer and not `this`.
    QPointer<CreateInvoiceView> self(this);
    InvoiceProductSearchDialog::show(this, m_draft.type(), [self](const std::vector<nlohmann::json> &products) {
        if (self) {
            self->addItemsToCart(products);
            // the keyboard goes on from the add button, scrolled into view under the new lines
            if (!self->isVisible()) {
                // A hidden widget cannot be focused; showEvent carries the request out when the
                // editor appears again.
                self->m_focusOnShow = self->m_addProducts;  // the picker is a page over the editor
                return;
            }
            self->m_addProducts->setFocus(Qt::OtherFocusReason);
            // Waits one turn of the event loop so that the layout has placed the new lines;
            // scrolling at once would aim at the button's old position.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->ensureVisible(self->m_addProducts);
            });
        }
    }, primaryColor());
}

// Leaves silently when a save is running or canSave says no, and with a message when saveRefusal
// gives a reason. Nothing is locked until both have passed.
void CreateInvoiceView::save()
{
    if (std::holds_alternative<InvoicesLoading>(m_invoicesBloc->state()) || m_isSaving || !m_draft.canSave())
        return;
    if (const std::optional<QString> refusal = m_draft.saveRefusal()) {
        showAppSnackBar(this, *refusal, true);
        return;
    }
    // Set before render, so the buttons are already disabled when the event goes out. The bloc
    // listener clears it on success or error.
    m_isSaving = true;
    render();
    const InvoiceSubmission s = m_draft.submission();
    // An id means an edited invoice. The events are filled by position, so the values must stay in
    // the order of the fields of UpdateInvoice and CreateInvoice.
    if (s.invoiceId)
        m_invoicesBloc->add(UpdateInvoice{*s.invoiceId, s.personId, s.type, s.total, s.paid, s.date, s.items, s.note,
                                          s.discountType, s.discountValue});
    else
        m_invoicesBloc->add(CreateInvoice{s.personId, s.type, s.total, s.paid, s.date, s.items, s.note, s.discountType,
                                          s.discountValue});
}

// Sets every size, font and colour from scratch and adds to none, so running it again after a
// change of scale gives the same result as a first run.
void CreateInvoiceView::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    const QColor accent = primaryColor();
    const QColor light = lightPrimaryColor();
    body()->setSpacing(s.hi(14));
    for (QWidget *b : std::as_const(m_boxes)) {
        b->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(12));
        b->layout()->setSpacing(s.hi(8));
    }
    for (QLabel *heading : {m_cartHeading, m_paymentHeading}) {
        heading->setFont(AppTheme::font(14, QFont::Bold));
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    }
    m_emptyCart->setFont(AppTheme::font(13));
    m_emptyCart->setStyleSheet(QStringLiteral("color: %1; padding: %2px;").arg(AppColors::muted.name()).arg(s.hi(12)));
    m_addProducts->setFont(AppTheme::font(13, QFont::Bold));
    m_addProducts->setIconSize(QSize(s.wi(20), s.wi(20)));
    // The accent colour is used twice, as the text and as the focus border, which replaces the
    // outline switched off here and shows keyboard users where they are.
    m_addProducts->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                                                " padding: %4px %5px; outline: none; }"
                                                "QPushButton:focus { border: 2px solid %1; }")
                                     .arg(accent.name(), light.name()).arg(s.ri(10)).arg(s.hi(8)).arg(s.wi(18)));
    // The rule names the box by its object name, so the labels inside do not inherit its border.
    m_summary->setStyleSheet(QStringLiteral("#invoice_summary { background: %1; border: 1px solid %2; border-radius: %3px; }")
                                 .arg(light.name(), accent.name()).arg(s.ri(12)));
    m_summary->layout()->setContentsMargins(s.wi(16), s.hi(12), s.wi(16), s.hi(12));
    m_totalCaption->setFont(AppTheme::font(14, QFont::Bold));
    m_totalCaption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_total->setFont(AppTheme::font(20, QFont::Bold));
    m_total->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    // An invalid value removes the property, which forces the next call to set the style again
    // whatever it was before.
    m_paidRow->setProperty("styledReadOnly", QVariant());
    applyPaidRowStyle();
    m_paidRow->layout()->setContentsMargins(s.wi(12), s.hi(6), s.wi(12), s.hi(6));
    m_paidCaption->setFont(AppTheme::font(13, QFont::Bold));
    m_paidCaption->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_paid->setFont(AppTheme::font(16, QFont::Bold));
    m_paid->setFixedWidth(s.wi(170));
    m_paid->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: none; }").arg(accent.name()));
    m_paidSuffix->setFont(AppTheme::font(16, QFont::Bold));
    m_paidSuffix->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
    m_save->setMinimumHeight(s.hi(52));
}
