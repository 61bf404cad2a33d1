/*
 * Shows customers or suppliers as a paged, searchable list and hands the picked id and name to a
 * callback. Typing restarts a timer; when it fires, the list is emptied and the first page of the
 * new search is requested, while scrolling near the end requests the next page. Each request
 * carries a ticket from m_pages, so an answer to an earlier search is dropped. The rows read
 * m_items by index, so the list must be told the new count whenever m_items changes.
 */
#include "features/payments/presentation/views/payment_person_search_screen.h"

#include "core/di/service_locator.h"
#include "core/network/api_endpoints.h"
#include "core/network/dio_client.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "core/utils/json_type_error.h"
#include "core/utils/number_parse.h"
#include "core/utils/money.h"
#include "core/widgets/account_tile.h"
#include "core/widgets/app_colors.h"
#include "core/widgets/app_theme.h"
#include "core/widgets/form_page.h"
#include "core/widgets/icon_button.h"
#include "core/widgets/pagination_loader.h"
#include "kit/bloc/request.h"
#include "kit/ui/accessible_press.h"
#include "kit/ui/slim_scroll_bar.h"
#include "kit/ui/lazy_list_view.h"
#include "kit/ui/progress_spinner.h"
#include "kit/ui/screen_scale.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdlib>
#include <limits>

namespace {

// Shared by all screens of this kind; a change takes effect from the next keystroke, as the timer
// reads it on each start.
std::chrono::milliseconds g_searchDelay{400};

// One person of the list as an account row: the icon, the name over the phone (namesakes are told
// apart by it) and what is owed, worded as the customers and suppliers lists word it: a customer's
// debt, what the shop owes a supplier. The chosen one has the amber border, name and check mark.
AccountTileContent personContent(const nlohmann::json &item, bool customers, bool chosen)
{
    AccountTileContent content;
    content.title = PaymentPersonSearchScreen::rowName(item);
    const std::optional<QString> phone = jsonTextFormOf(jsonField(item, "phone"));
    // A missing phone and an empty one look the same: both show the wording for no number.
    content.subtitle = phone && !phone->isEmpty() ? *phone
                                                  : (customers ? QStringLiteral("لا يوجد رقم") : QStringLiteral("بدون رقم"));
    content.avatarIcon = customers ? AppIcon::person : AppIcon::truck;
    content.avatarFill = chosen ? QColor(0xFE, 0xF3, 0xC7) : AppColors::pageBackground;
    content.avatarInk = chosen ? AppColors::amber : AppColors::muted;
    const nlohmann::json *figure = jsonField(item, customers ? "debt" : "balance");
    const std::optional<double> value = figure ? jsonToDouble(*figure) : std::nullopt;
    // Three steps can each come out empty: no field, a value that is no number, or one that does
    // not convert to cents. The test below catches them together.
    const std::optional<qint64> cents = value ? toCents(*value) : std::nullopt;
    // The smallest qint64 is refused as well, because its absolute value does not fit the type and
    // std::abs() below would overflow.
    if (!cents || *cents == std::numeric_limits<qint64>::min())
        return content;  // nothing readable: no amount rather than a wrong one
    // A customer's figure keeps its sign. A supplier's loses it, since the label tells the
    // direction: a balance of -12.50 becomes -1250 cents and is written from 1250, in red, with
    // the label for money the shop owes.
    content.amount = QStringLiteral("$ ") + centsText(customers ? *cents : std::abs(*cents));
    if (customers) {
        // A debt of exactly 0 is no debt, so it gets the green amount and the plain customer
        // label.
        const bool debtor = *cents > 0;
        content.amountColor = debtor ? AppColors::red : AppColors::green;
        content.label = debtor ? QStringLiteral("عليه دين") : QStringLiteral("زبون");
        content.labelColor = debtor ? AppColors::red : AppColors::muted;
    } else {
        // below 0 the shop owes the supplier
        content.amountColor = *cents < 0 ? AppColors::red : AppColors::green;
        // Below 0, above 0 and exactly 0 each have their own wording, though the last two share
        // the green colour.
        content.label = *cents < 0 ? QStringLiteral("مطلوب منا") : *cents > 0 ? QStringLiteral("لنا رصيد") : QStringLiteral("خالص");
        content.labelColor = content.amountColor;
        content.labelTint = *cents < 0 ? AppColors::redTint : AppColors::greenTint;
    }
    return content;
}

// The last page the reply reports: "last_page" of a "meta" map, 1 when absent or null; it must be
// an integer when present.
int lastPageOf(const nlohmann::json &holder)
{
    const nlohmann::json *meta = jsonField(holder, "meta");
    // A "meta" that is not a map counts as absent, which makes this page the last one.
    if (!meta || !meta->is_object())
        return 1;
    const std::optional<qint64> last = strictJsonInt(jsonField(*meta, "last_page"), "last_page");
    // Clamped before the cast, which could otherwise wrap around: 5000000000 becomes the largest
    // int and -3 becomes 0. A last page of 0 simply means that no further page is asked for.
    return last ? int(std::clamp<qint64>(*last, 0, std::numeric_limits<int>::max())) : 1;
}

// One page of people as the back end sent it, with the last page it reports.
struct PeoplePage
{
    // Starts as an array, not null, so a reply without a list reads as an empty page.
    nlohmann::json items = nlohmann::json::array();
    int lastPage = 1;
};

// Reads one page of the customers or suppliers endpoint; a failure when the reply is unreadable.
QCoro::Task<PeoplePage> fetchPeople(QString address, QueryParameters query)
{
    DioClient &client = sl.get<DioClient>();
    const ApiResponse response = co_await client.get(address, query);
    const nlohmann::json &body = response.data;
    requireJsonObject(body, "the people reply");
    PeoplePage page;
    // Two shapes are accepted: the list directly under "data" with "meta" beside it, or a map
    // under "data" that holds both. lastPageOf() is given the map in which the list was found.
    // With neither shape the page stays empty and counts as the last.
    const nlohmann::json *data = jsonField(body, "data");
    if (data && data->is_array()) {
        page.items = *data;
        page.lastPage = lastPageOf(body);
    } else if (data && data->is_object()) {
        const nlohmann::json *inner = jsonField(*data, "data");
        if (inner && inner->is_array())
            page.items = *inner;
        page.lastPage = lastPageOf(*data);
    }
    // Checked once here, so the row functions can look up fields without testing each item again.
    for (const nlohmann::json &item : page.items)
        requireJsonObject(item, "a person");
    co_return page;
}

} // namespace

void PaymentPersonSearchScreen::setSearchDelay(std::chrono::milliseconds delay)
{
    g_searchDelay = delay;
}

PaymentPersonSearchScreen::PaymentPersonSearchScreen(bool customers, std::optional<qint64> chosenId, Callback callback,
                                                     QWidget *parent)
    : QWidget(parent), m_customers(customers), m_chosenId(chosenId), m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("payment_person_search"));
    setWindowTitle(customers ? QStringLiteral("اختيار زبون") : QStringLiteral("اختيار مورد"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // the amber header: the back arrow, the search field as the title, its clear button
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("payment_person_header"));
    header->setAttribute(Qt::WA_StyledBackground);
    header->setStyleSheet(QStringLiteral("#payment_person_header { background: %1; }").arg(AppColors::amber.name()));
    auto *headerRow = new QHBoxLayout(header);
    m_back = new IconButton(AppIcon::arrowBack, Qt::white, header);
    m_back->setObjectName(QStringLiteral("payment_person_back"));
    m_back->setToolTip(QStringLiteral("رجوع"));
    m_back->setAccessibleName(QStringLiteral("رجوع"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { close(); });
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("payment_person_search_field"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(customers ? QStringLiteral("ابحث عن زبون...") : QStringLiteral("ابحث عن مورد..."));
    m_search->setAccessibleName(m_search->placeholderText());
    QPalette fieldPal = m_search->palette();
    fieldPal.setColor(QPalette::Base, Qt::transparent);
    fieldPal.setColor(QPalette::Text, Qt::white);
    fieldPal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 179));
    m_search->setPalette(fieldPal);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none; }"));
    // The side is absolute, so Qt does not mirror it in a right-to-left layout.
    m_search->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    // textEdited comes only from the user's typing, while textChanged below also follows changes
    // made by code, so the clear button's visibility is right in both cases.
    connect(m_search, &QLineEdit::textEdited, this, &PaymentPersonSearchScreen::_onSearchChanged);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_clear->setVisible(!m_search->text().isEmpty()); });
    m_clear = new IconButton(AppIcon::close, Qt::white, header);
    m_clear->setObjectName(QStringLiteral("payment_person_clear"));
    m_clear->setToolTip(QStringLiteral("مسح البحث"));
    m_clear->setAccessibleName(QStringLiteral("مسح البحث"));
    m_clear->hide();
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_search->clear();
        // clear() does not emit textEdited, so the new search has to be started by hand.
        _onSearchChanged(QString());
    });
    headerRow->addWidget(m_back);
    headerRow->addWidget(m_search, 1);
    headerRow->addWidget(m_clear);
    page->addWidget(header);

    auto *bodyHost = new QWidget(this);
    // Holds the spinner, the label for no results and the list; render() picks the one to show.
    m_body = new QStackedLayout(bodyHost);
    m_spinnerPage = new QWidget(bodyHost);
    auto *spinnerColumn = new QVBoxLayout(m_spinnerPage);
    m_spinner = new ProgressSpinner(AppColors::amber, 3, m_spinnerPage);
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_body->addWidget(m_spinnerPage);
    m_empty = new QLabel(QStringLiteral("لا توجد نتائج"), bodyHost);
    m_empty->setObjectName(QStringLiteral("payment_person_none"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(AppColors::muted.name()));
    m_body->addWidget(m_empty);
    m_list = new LazyListView(bodyHost);
    m_list->setObjectName(QStringLiteral("payment_person_list"));
    m_list->setFrameShape(QFrame::NoFrame);
    applySlimScrollBars(m_list);
    // The first function makes an empty tile and the second fills it for a row. The click asks for
    // the tile's index at that moment instead of keeping one, because the row a tile stands for is
    // only known once it is bound.
    m_list->setRowFactory(
        [this]() -> QWidget * {
            auto *tile = new AccountTile(AccountTile::Shape::row, AppColors::amber);
            connect(tile, &AccountTile::clicked, this, [this, tile] { pick(m_list->indexOfWidget(tile)); });
            return tile;
        },
        [this](QWidget *widget, int index) {
            // at() throws when the index is past the end, so the list's count must not be larger
            // than m_items.
            const nlohmann::json &item = m_items.at(std::size_t(index));
            const bool chosen = m_chosenId && rowId(item) == *m_chosenId;
            auto *tile = static_cast<AccountTile *>(widget);
            tile->setContent(personContent(item, m_customers, chosen));
            tile->setChosen(chosen);
        });
    // The index is part of the key because ids can repeat: rows with unreadable ids all have id 0.
    // Id 7 in row 3 gives "payment_person_7_3".
    m_list->setKeyFunction([this](int index) {
        return QStringLiteral("payment_person_%1_%2").arg(rowId(m_items.at(std::size_t(index)))).arg(index);
    });
    m_loader = new PaginationLoader(AppColors::amber);
    m_list->setFooter(m_loader);
    connect(m_list, &LazyListView::nearEnd, this, &PaymentPersonSearchScreen::_onScroll);
    m_body->addWidget(m_list);
    page->addWidget(bodyHost, 1);

    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    connect(m_debounce, &QTimer::timeout, this, [this] {
        // a new list: what is on its way for the old one no longer counts
        m_searchText = m_pendingSearch;
        m_items = nlohmann::json::array();
        m_lastPage = 1;
        m_pages.reset();
        _loadPage(m_pages.startFirstPage());
    });

    ScreenScale::instance().bind(this, [this, header] {
        const ScreenScale &s = ScreenScale::instance();
        header->setFixedHeight(s.hi(60));
        header->layout()->setContentsMargins(s.wi(8), 0, s.wi(8), 0);
        header->layout()->setSpacing(s.wi(8));
        for (IconButton *button : {m_back, m_clear})
            button->setFixedSize(s.wi(36), s.wi(36));
        m_search->setFont(AppTheme::font(15));
        m_empty->setFont(AppTheme::font(14));
        m_spinner->setFixedSize(s.wi(32), s.wi(32));
        // the account rows of the customers and suppliers lists, as cards with a gap between
        const int lines = QFontMetrics(AppTheme::font(14, QFont::Bold)).height() + s.hi(4)
                          + QFontMetrics(AppTheme::font(12)).height();
        // A row is as high as its two text lines with 12 above and below, but at least 72. At
        // scale 1, lines of 41 need 65 and get 72, while lines of 60 get 84.
        m_list->setListMode(std::max(s.hi(72), lines + 2 * s.hi(12)));
        m_list->setSpacing(s.wi(8));
        m_list->setContentMargins(QMargins(s.wi(16), s.hi(10), s.wi(16), s.hi(16)));
    });
    render();
    // the first page at once, with an empty search
    _loadPage(m_pages.startFirstPage());
}

// The timer is a child and is deleted only after the members its handler uses, so it is stopped
// before they go.
PaymentPersonSearchScreen::~PaymentPersonSearchScreen()
{
    m_debounce->stop();
}

// The search field is the timer's context object, so the delayed call is dropped if the field is
// destroyed first.
void PaymentPersonSearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // after the page stack has settled the focus on the page itself
    QTimer::singleShot(0, m_search, [search = m_search] { search->setFocus(Qt::OtherFocusReason); });
}

// Goes through the text form, so an id sent as 12 and one sent as "12" both give 12. A missing or
// unreadable id gives 0.
qint64 PaymentPersonSearchScreen::rowId(const nlohmann::json &item)
{
    const std::optional<QString> text = jsonTextFormOf(jsonField(item, "id"));
    return text ? tryParseInt(*text).value_or(0) : 0;
}

QString PaymentPersonSearchScreen::rowName(const nlohmann::json &item)
{
    return jsonTextFormOf(jsonField(item, "name")).value_or(QString());
}

// Keeps the rows whose name or phone contains the search text, whatever the case: "ALI" keeps
// "Khalil". This holds the list to the typed text even if the back end returns more. A row without
// a phone can match by name only.
nlohmann::json PaymentPersonSearchScreen::_filterLocally(const nlohmann::json &items) const
{
    if (m_searchText.isEmpty())
        return items;
    const QString needle = m_searchText.toLower();
    nlohmann::json kept = nlohmann::json::array();
    for (const nlohmann::json &item : items) {
        // a missing name is matched as "غير معروف" (and shown empty)
        const QString name = jsonTextFormOf(jsonField(item, "name")).value_or(QStringLiteral("غير معروف"));
        const std::optional<QString> phone = jsonTextFormOf(jsonField(item, "phone"));
        if (name.toLower().contains(needle) || (phone && phone->toLower().contains(needle)))
            kept.push_back(item);
    }
    return kept;
}

// The text is read again after the wait, by _filterLocally(). It is still the one the request was
// sent with, because a newer search makes land() refuse the ticket.
QCoro::Task<> PaymentPersonSearchScreen::_loadPage(PagedList::Ticket ticket)
{
    // With m_items empty this shows the spinner before the request leaves; on a later page the
    // rows stay in view.
    render();
    QueryParameters query{{QStringLiteral("page"), ticket.page}, {QStringLiteral("per_page"), 10}};
    if (!m_searchText.isEmpty())
        query.emplace_back(QStringLiteral("search"), m_searchText.toStdString());
    const QString address = m_customers ? ApiEndpoints::customers() : ApiEndpoints::suppliers();
    auto reply = co_await request(this, fetchPeople(address, std::move(query)));
    // The order matters: once the screen is gone, neither m_closed nor m_pages may be read, and
    // the || stops before them.
    if (reply.gone() || m_closed || !m_pages.land(ticket))
        co_return;  // the screen went, or a newer search started: this answer counts no more
    if (reply.failed()) {
        qDebug().noquote() << "Payment search error: " + reply.failure();
        // A failure is only logged. Rows already loaded stay listed; without any, the view falls
        // back to the label for no results.
        render();
        co_return;
    }
    const PeoplePage people = reply.take();
    const nlohmann::json items = _filterLocally(people.items);
    // Run 0 is the first page of a search and replaces the list; later pages are added at the end.
    if (ticket.run == 0)
        m_items = items;
    else
        m_items.insert(m_items.end(), items.begin(), items.end());
    m_lastPage = people.lastPage;
    // a page narrowed to nothing is no end: the back end's last page is
    m_pages.accept(ticket, items.size());
    // Page 2 of 5 still has more even if the local filter kept none of its rows; page 5 of 5 has
    // not.
    m_pages.setHasMore(ticket.page < people.lastPage);
    // a first page binds every row anew; a later one only adds its rows
    if (ticket.run == 0)
        m_list->reset(int(m_items.size()));
    else
        m_list->setCount(int(m_items.size()));
    render();
}

// Each call starts the timer over. With a delay of 400 ms, keys at 0, 200 and 350 ms lead to one
// request at 750 ms. The text waits in m_pendingSearch, so a next page requested during the pause
// still uses the search of the rows on screen.
void PaymentPersonSearchScreen::_onSearchChanged(const QString &text)
{
    // one request, the pause after the last keystroke, with the whole text
    m_pendingSearch = text;
    m_debounce->start(g_searchDelay);
}

void PaymentPersonSearchScreen::_onScroll()
{
    // nothing listed, nothing more to ask for: a first page that narrowed to nothing stays so
    if (m_items.empty())
        return;
    // Whether a further page may start is up to m_pages; without a ticket the signal has no
    // effect.
    if (const std::optional<PagedList::Ticket> next = m_pages.startNextPage())
        _loadPage(*next);
}

void PaymentPersonSearchScreen::render()
{
    if (m_items.empty()) {
        // Takes the rows out of the list, so none is left that would read an item m_items no
        // longer has.
        m_list->reset(0);
        // An empty list means two things: an answer is awaited, or there was nothing to show.
        m_body->setCurrentWidget(m_pages.loading() ? m_spinnerPage : static_cast<QWidget *>(m_empty));
        return;
    }
    m_body->setCurrentWidget(m_list);
    m_list->setFooterVisible(m_pages.hasMore());
}

void PaymentPersonSearchScreen::pick(int index)
{
    // Covers a tile that is not in the list at the moment of the click as well as an index past
    // the end.
    if (index < 0 || std::size_t(index) >= m_items.size())
        return;
    // A copy, so the values last even if the callback leads to a change of m_items.
    const nlohmann::json item = m_items.at(std::size_t(index));
    // Called before close(), so the form already has the person when its wait for this screen
    // ends.
    if (m_callback)
        m_callback(rowId(item), rowName(item));
    close();
}

// Reached from the back arrow and from pick(). The back arrow calls no callback, so the person
// chosen earlier stays.
void PaymentPersonSearchScreen::close()
{
    if (m_closed)
        return;
    // Set first, so a second call returns at once and a reply that is still on its way is ignored
    // by _loadPage().
    m_closed = true;
    m_debounce->stop();
    // The flag carries no choice here; the chosen person travels through the callback alone.
    closeForm(this, false);
}
