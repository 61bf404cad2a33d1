/*
 * Lets the user choose the customer or supplier of an invoice. The field opens a search screen
 * whose pages come from fetchPeople(), and a pick goes through setSelection() and then to the
 * owner's callback. A bloc, when given, supplies the list the chosen name is looked up in and the
 * loading state; its state changes lead to render(), which swaps field and placeholder and
 * restyles the field. The two coroutines outlast the click that starts them, so they hold the
 * widget through a QPointer. m_focusWhenShown carries a wish for focus across the times the field
 * cannot take it.
 */
#include "features/invoices/presentation/widgets/invoice_person_dropdown.h"

#include "core/di/service_locator.h"
#include "core/utils/json_text.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_view.h"
#include "core/widgets/loading_placeholder.h"
#include "features/customers/data/repositories/customers_repository.h"
#include "features/customers/presentation/bloc/customers_bloc.h"
#include "features/customers/presentation/views/customer_form_view.h"
#include "features/invoices/presentation/widgets/invoice_search_screen.h"
#include "features/suppliers/data/repositories/suppliers_repository.h"
#include "features/suppliers/presentation/bloc/suppliers_bloc.h"
#include "features/suppliers/presentation/views/supplier_form_view.h"
#include "kit/ui/screen_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Also the mark of "nobody chosen": render() compares the shown name with it to decide the field's
// style.
const QString kPrompt = QStringLiteral("اختر من القائمة...");

// A person as the search screen holds it: its id, name and phone.
nlohmann::json personRow(qint64 id, const QString &name, const std::optional<QString> &phone)
{
    nlohmann::json row = {{"id", id}, {"name", name.toStdString()}};
    // The key is written even without a phone, as a JSON null, so readers have to test for a
    // string before taking one.
    row["phone"] = phone ? nlohmann::json(phone->toStdString()) : nlohmann::json();
    return row;
}

// A person's row in the search screen: the icon, the name over the phone (namesakes are told
// apart by it), as the customers and suppliers lists word a missing phone.
AccountTileContent personTile(const nlohmann::json &row, bool customers, const QColor &accent,
                              std::optional<qint64> chosenId)
{
    AccountTileContent content;
    content.title = toQString(row.value("name", std::string()));
    // A phone that is absent, null or empty gets the wording for a missing one.
    const auto phone = row.find("phone");
    content.subtitle = phone != row.end() && phone->is_string() && !phone->get<std::string>().empty()
                           ? toQString(phone->get<std::string>())
                           : (customers ? QStringLiteral("لا يوجد رقم") : QStringLiteral("بدون رقم"));
    content.avatarIcon = customers ? AppIcon::person : AppIcon::truck;
    // With no chosen id no row is marked; a row without an id counts as 0.
    const bool chosen = chosenId && row.value("id", qint64(0)) == *chosenId;
    // The accent at an alpha of 40 out of 255, about 16 percent, tints the chosen person's avatar.
    content.avatarFill = chosen ? QColor(accent.red(), accent.green(), accent.blue(), 40) : AppColors::pageBackground;
    content.avatarInk = chosen ? accent : AppColors::muted;
    return content;
}

// Keeps the people whose name or phone holds the search, ignoring case; an empty search keeps all.
std::vector<nlohmann::json> narrowed(std::vector<nlohmann::json> rows, const QString &search)
{
    if (search.isEmpty())
        return rows;
    const QString needle = search.toLower();
    std::vector<nlohmann::json> kept;
    for (nlohmann::json &row : rows) {
        const QString name = toQString(row.value("name", std::string()));
        // A null phone becomes an empty text, which cannot contain the needle, so such a person is
        // matched by name alone.
        const QString phone = row["phone"].is_string() ? toQString(row["phone"].get<std::string>()) : QString();
        // Name and phone are copies, so the row itself can be moved into the result.
        if (name.toLower().contains(needle) || phone.toLower().contains(needle))
            kept.push_back(std::move(row));
    }
    return kept;
}

// Offline, a next page the cache does not hold fails like the request (it is no end of the
// list): the picker keeps its rows and asks for it again at the next scroll.
QCoro::Task<InvoiceSearchScreen::Page> fetchPeople(bool customers, int page, QString search)
{
    // The search is taken by value because the coroutine needs it again after the wait, when a
    // caller's own string might be gone.
    std::vector<nlohmann::json> rows;
    // Counts the rows as the repository gave them, before narrowed() drops some: 20 rows with 3
    // matches return 3 rows and a count of 20, so a thinned page can be told from a short one.
    std::size_t received = 0;
    if (customers) {
        auto fetching = sl.get<CustomersRepository>().readCustomers(page, search);
        const ListPage<std::vector<CustomerModel>> list = co_await std::move(fetching);
        // On the first page a missing list is not thrown; the rows it holds, if any, are passed
        // on.
        if (page > 1 && list.missing())
            std::rethrow_exception(list.failure);
        received = list.rows.size();
        for (const CustomerModel &c : list.rows)
            rows.push_back(personRow(c.id, c.name, c.phone));
    } else {
        auto fetching = sl.get<SuppliersRepository>().readSuppliers(page, search);
        const ListPage<std::vector<SupplierModel>> list = co_await std::move(fetching);
        // The same rule as for customers: a missing later page is an error, a missing first page
        // is not.
        if (page > 1 && list.missing())
            std::rethrow_exception(list.failure);
        received = list.rows.size();
        for (const SupplierModel &s : list.rows)
            rows.push_back(personRow(s.id, s.name, s.phone));
    }
    InvoiceSearchScreen::Page result{narrowed(std::move(rows), search), received};
    co_return result;
}

} // namespace

InvoicePersonDropdown::InvoicePersonDropdown(const QString &type, const QColor &color, std::optional<qint64> selectedId,
                                             const QString &label, OnChanged onChanged, CustomersBloc *customers,
                                             SuppliersBloc *suppliers, QWidget *parent)
    : QWidget(parent), m_customers(type.contains(QLatin1String("sale"))), m_color(color), m_selectedId(selectedId),
      m_label(label), m_onChanged(std::move(onChanged)), m_customersBloc(customers), m_suppliersBloc(suppliers)
{
    // The kind is settled once, from the type: one containing "sale" in lower case, a return of a
    // sale included, means customers, and any other means suppliers. No setter here changes it, so
    // another kind needs a new widget.
    setObjectName(QStringLiteral("invoice_person"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    m_heading = new QLabel(label + QStringLiteral(" المستهدف *"), this);
    m_heading->setObjectName(QStringLiteral("invoice_person_heading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::ink.name()));
    m_addLink = new QPushButton(AppIcons::icon(AppIcon::addCircleOutline, color), QStringLiteral("إضافة ") + label, this);
    m_addLink->setObjectName(QStringLiteral("invoice_person_add"));
    m_addLink->setCursor(Qt::PointingHandCursor);
    m_addLink->setFlat(true);
    m_addLink->setAccessibleName(m_addLink->text());
    // The task that addPerson() returns is dropped on purpose: a QCoro task starts at once and
    // runs on without being awaited.
    connect(m_addLink, &QPushButton::clicked, this, [this] { addPerson(); });
    header->addWidget(m_heading);
    header->addStretch(1);
    header->addWidget(m_addLink);
    column->addLayout(header);

    auto *stackHost = new QWidget(this);
    // Field and placeholder share one place, of which the stack shows one at a time; render()
    // decides which.
    m_stack = new QStackedLayout(stackHost);
    m_loading = new LoadingPlaceholder(m_customers ? QStringLiteral("جاري تحميل قائمة الزبائن...")
                                                   : QStringLiteral("جاري تحميل قائمة الموردين..."),
                                       color, stackHost);
    m_loading->setObjectName(QStringLiteral("invoice_person_loading"));
    m_stack->addWidget(m_loading);
    m_field = new QPushButton(stackHost);
    m_field->setObjectName(QStringLiteral("invoice_person_field"));
    m_field->setCursor(Qt::PointingHandCursor);
    connect(m_field, &QPushButton::clicked, this, [this] { openSearchScreen(); });
    // the drop-down arrow at the end of the field
    auto *fieldRow = new QHBoxLayout(m_field);
    fieldRow->setContentsMargins(0, 0, 12, 0);
    fieldRow->addStretch(1);
    auto *arrow = new IconView(AppIcon::arrowDropDown, AppColors::muted, 22, m_field);
    // The arrow lies on top of the button, so clicks must pass through it to open the search.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    fieldRow->addWidget(arrow);
    m_stack->addWidget(m_field);
    column->addWidget(stackHost);

    // Just the bloc of this kind is followed, and it may be null; the field then shows without a
    // loading phase and names come from setSelection().
    if (m_customersBloc && m_customers)
        connect(m_customersBloc, &BlocBase::stateChanged, this, &InvoicePersonDropdown::render);
    if (m_suppliersBloc && !m_customers)
        connect(m_suppliersBloc, &BlocBase::stateChanged, this, &InvoicePersonDropdown::render);
    ScreenScale::instance().bind(this, [this] { applyScale(); });
    // Has to come last: through applyScale() it reaches the heading, the link, the field and the
    // placeholder, which must all exist.
    render();
}

void InvoicePersonDropdown::setSelection(std::optional<qint64> id, std::optional<QString> name)
{
    // Does not call m_onChanged, so an owner can set the selection without hearing its own change
    // back; the search screen's pick makes that call itself.
    m_selectedId = id;
    m_selectedName = std::move(name);
    render();
}

std::optional<QString> InvoicePersonDropdown::nameFromList() const
{
    // Empty when nobody is chosen, when there is no bloc for this kind, when its state is not the
    // loaded one, or when the id is not in the list.
    if (!m_selectedId)
        return std::nullopt;
    if (m_customers && m_customersBloc) {
        if (const auto *loaded = std::get_if<CustomersLoaded>(&m_customersBloc->state())) {
            for (const CustomerModel &c : loaded->customers)
                if (c.id == *m_selectedId)
                    return c.name;
        }
    } else if (!m_customers && m_suppliersBloc) {
        if (const auto *loaded = std::get_if<SuppliersLoaded>(&m_suppliersBloc->state())) {
            for (const SupplierModel &s : loaded->suppliers)
                if (s.id == *m_selectedId)
                    return s.name;
        }
    }
    return std::nullopt;
}

QString InvoicePersonDropdown::shownName() const
{
    if (!m_selectedId)
        return kPrompt;
    // the editor's list first; a person found by a search or on a later page keeps the name given
    if (const std::optional<QString> listed = nameFromList())
        return *listed;
    // An id that is not listed and came without a name, as one given to the constructor may be,
    // shows the prompt until the list brings the name.
    return m_selectedName.value_or(kPrompt);
}

bool InvoicePersonDropdown::isShowingPlaceholder() const
{
    return m_stack->currentWidget() == m_loading;
}

void InvoicePersonDropdown::focusField()
{
    // The field can take the focus only when it is on show. Otherwise the wish is noted, and
    // render() or showEvent() fulfils it; a call that succeeds at once also clears an older wish.
    m_focusWhenShown = isShowingPlaceholder() || !m_field->isVisible();
    if (!m_focusWhenShown)
        m_field->setFocus(Qt::OtherFocusReason);
}

void InvoicePersonDropdown::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // shown again under a closed page (the search screen): the focus the field was to have,
    // after the page stack has given the page its own
    if (m_focusWhenShown)
        QTimer::singleShot(0, this, [self = QPointer<InvoicePersonDropdown>(this)] {
            // All is tested again because the event loop has run in between: render() may have
            // given the focus already, the list may be loading again, or the page may be hidden
            // once more.
            if (self && self->m_focusWhenShown && !self->isShowingPlaceholder() && self->m_field->isVisible()) {
                self->m_focusWhenShown = false;
                self->m_field->setFocus(Qt::OtherFocusReason);
            }
        });
}

void InvoicePersonDropdown::render()
{
    // Stays false without a bloc, which leaves the field on show.
    bool loading = false;
    if (m_customers && m_customersBloc)
        loading = std::holds_alternative<CustomersLoading>(m_customersBloc->state());
    else if (!m_customers && m_suppliersBloc)
        loading = std::holds_alternative<SuppliersLoading>(m_suppliersBloc->state());
    // the placeholder takes no focus: a field that had it (or was to have it) gets it back
    const bool hadFocus = m_field->hasFocus();
    // The focus was read before this line because switching the stack hides the field, and a
    // hidden widget loses it.
    m_stack->setCurrentWidget(loading ? static_cast<QWidget *>(m_loading) : m_field);
    if (loading && hadFocus)
        m_focusWhenShown = true;
    // While the page itself is hidden the flag stays set, and showEvent() takes over.
    if (!loading && m_focusWhenShown && m_field->isVisible()) {
        m_focusWhenShown = false;
        m_field->setFocus(Qt::OtherFocusReason);
    }
    const QString name = shownName();
    // Judged by the shown text, not by the id: a chosen id whose name is not known yet is still
    // styled as no choice.
    const bool chosen = name != kPrompt;
    m_field->setText(name);
    m_field->setIcon(AppIcons::icon(m_customers ? AppIcon::person : AppIcon::truck, chosen ? m_color : AppColors::muted));
    m_field->setAccessibleName(m_label + QStringLiteral(": ") + name);
    // Stored on the field because applyScale() also runs alone at a scale change, when this local
    // is gone; it must be set before the call below.
    m_field->setProperty("chosen", chosen);
    applyScale();
}

void InvoicePersonDropdown::applyScale()
{
    const ScreenScale &s = ScreenScale::instance();
    m_heading->setFont(AppTheme::font(13, QFont::Bold));
    m_addLink->setFont(AppTheme::font(12, QFont::Bold));
    // Square icons: both sides use the width scale.
    m_addLink->setIconSize(QSize(s.wi(18), s.wi(18)));
    m_addLink->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 2px 4px; background: transparent; }"
                                            "QPushButton:focus { border: 1px solid %1; border-radius: 6px; }")
                                 .arg(m_color.name()));
    const bool chosen = m_field->property("chosen").toBool();
    m_field->setFont(AppTheme::font(13, chosen ? QFont::Bold : QFont::Normal));
    m_field->setIconSize(QSize(s.wi(22), s.wi(22)));
    // Field and placeholder get the same height, so swapping them does not move the rest of the
    // form.
    m_field->setFixedHeight(s.hi(52));
    m_loading->setFixedHeight(s.hi(52));
    // the text at the start ("left" is mirrored right to left)
    m_field->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: left; color: %1; background: white; border: 1px solid %2; border-radius: %3px;"
        " padding: 0 %4px; }"
        "QPushButton:focus { border: 2px solid %5; }")
                               .arg((chosen ? m_color : AppColors::muted).name(), AppColors::hairline.name())
                               .arg(s.ri(10)).arg(s.wi(14)).arg(m_color.name()));
}

void InvoicePersonDropdown::reload()
{
    // Adds a load event and returns; the new list arrives through the bloc's state changes and
    // render(). Without a bloc nothing happens, and the selection is left alone.
    if (m_customers && m_customersBloc)
        m_customersBloc->add(LoadCustomers{QString()});
    else if (!m_customers && m_suppliersBloc)
        m_suppliersBloc->add(LoadSuppliers{QString()});
}

QCoro::Task<> InvoicePersonDropdown::openSearchScreen()
{
    // A second click while the search is open, or still opening, is ignored, so two screens cannot
    // be stacked.
    if (m_busy)
        co_return;
    m_busy = true;
    QPointer<InvoicePersonDropdown> self(this);
    // Copied so that the callbacks below need not reach through a widget that may have been
    // deleted by the time they run.
    const bool customers = m_customers;
    InvoiceSearchScreen::Options options;
    options.name = QStringLiteral("invoice_person_search");
    options.hint = customers ? QStringLiteral("ابحث عن زبون...") : QStringLiteral("ابحث عن مورد...");
    options.color = m_color;
    options.icon = customers ? AppIcon::person : AppIcon::truck;
    options.noneText = QStringLiteral("لا توجد نتائج");
    options.addLabel = customers ? QStringLiteral("إضافة زبون جديد") : QStringLiteral("إضافة مورد جديد");
    options.chosenId = m_selectedId;
    options.idOf = [](const nlohmann::json &row) { return row.value("id", qint64(0)); };
    options.titleOf = [](const nlohmann::json &row) { return toQString(row.value("name", std::string())); };
    // Colour and chosen id are taken as they are now, so the marked row is the one chosen when the
    // screen opened.
    options.accountOf = [customers, color = m_color, chosen = m_selectedId](const nlohmann::json &row) {
        return personTile(row, customers, color, chosen);
    };
    auto *screen = new InvoiceSearchScreen(std::move(options), [customers](int page, QString search) {
        return fetchPeople(customers, page, std::move(search));
    });
    // The screen may outlive this widget, so the pointer is tested before a pick is passed on.
    screen->onPicked = [self](const nlohmann::json &row) {
        if (!self)
            return;
        const qint64 id = row.value("id", qint64(0));
        const QString name = toQString(row.value("name", std::string()));
        // The selection is set before the owner is told, so the field already shows the new person
        // when m_onChanged runs.
        self->setSelection(id, name);
        if (self->m_onChanged)
            self->m_onChanged(id, name);
    };
    // Adding from the search screen takes the same path as the link beside the heading.
    screen->onAddRequested = [self] {
        if (self)
            self->addPerson();
    };
    QCoro::Task<> shown = InvoiceSearchScreen::open(this, screen);
    co_await shown;
    // The widget may have been deleted during the wait; past this point members may be touched
    // only because this test has passed.
    if (!self)
        co_return;
    // Cleared before the focus is given back, so the field can open the search again straight
    // away.
    self->m_busy = false;
    // the keyboard goes on from the field
    self->focusField();
}

QCoro::Task<> InvoicePersonDropdown::addPerson()
{
    QPointer<InvoicePersonDropdown> self(this);
    // The cast gives both branches a common type, as the two form classes are otherwise unrelated
    // pointers to the conditional operator.
    QWidget *form = m_customers ? static_cast<QWidget *>(new CustomerFormView()) : new SupplierFormView();
    QCoro::Task<bool> opened = pushPageOver(this, form);
    const bool saved = co_await opened;
    // A form closed without saving changes nothing. A saved person is brought in by the reload but
    // not chosen: the current selection stays.
    if (saved && self)
        self->reload();
}
