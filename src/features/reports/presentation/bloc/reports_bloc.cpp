/*
 * Turns report events into states: mapEvent sends each event to its on() coroutine, which emits
 * loading, waits for the repository and emits the loaded report or an error. Sales and profit and
 * loss share fetchMap, the two kinds of debts share fetchDebts, and the load-more handlers extend
 * the rows that a first page left in the members. Once the repository has answered, a handler
 * checks that its request still counts before it changes those rows or emits. The counter
 * m_generation is common to all reports, so a fetch of one outdates a pending answer of another.
 */
#include "features/reports/presentation/bloc/reports_bloc.h"

#include "core/utils/app_exception.h"
#include "core/utils/data_extractor.h"
#include "core/utils/json_fields.h"
#include "core/utils/json_text.h"
#include "features/reports/data/repositories/reports_repository.h"
#include "kit/bloc/request.h"

namespace {

// Stands in for a figure the payload lacks, so a missing total reads as zero and not as a blank.
const QString kArabicZero = QStringLiteral("٠");

// The text form of the first of `keys` that the map holds (not null), else "٠".
QString figureText(const nlohmann::json &payload, std::initializer_list<const char *> keys)
{
    // The order of the keys is the order of preference: with both total_value and
    // total_stock_value present, total_value is shown.
    for (const char *key : keys) {
        if (const nlohmann::json *value = jsonField(payload, key))
            return jsonTextForm(*value);
    }
    return kArabicZero;
}

} // namespace

ReportsBloc::ReportsBloc(ReportsRepository &repository, QObject *parent)
    : Bloc(ReportsInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> ReportsBloc::mapEvent(ReportsEvent event)
{
    // The type held by the variant picks the on() overload, so a new event type without its own
    // on() does not compile. The lambda is no coroutine itself: it only passes the task on, so
    // nothing in it has to outlive the visit.
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString ReportsBloc::_handleError(const QString &failureText)
{
    // Lower-cased once so that the two lower-case words below also match "Connection refused"; a
    // text such as "404 not found" falls through to the general message.
    const QString text = failureText.toLower();
    if (text.contains(QLatin1String("connection")) || text.contains(QLatin1String("timeout")))
        return QStringLiteral("تأكد من اتصالك بالإنترنت");
    return QStringLiteral("فشل تحميل البيانات، يرجى المحاولة لاحقاً");
}

nlohmann::json ReportsBloc::inventoryRows(const nlohmann::json &payload)
{
    if (!payload.is_object())
        return nlohmann::json::array();
    // With neither key the result is an empty array, which a first fetch shows as an empty
    // inventory and a load-more takes as the end of the list.
    const nlohmann::json *source = jsonFirst({jsonField(payload, "products"), jsonField(payload, "data")});
    return source ? safeExtractList(*source) : nlohmann::json::array();
}

// The caller passes the request ready-made, so one body serves both map reports; `report` and
// `period` play no part in the loading and only label the state.
QCoro::Task<> ReportsBloc::fetchMap(QCoro::Task<RecordRead<nlohmann::json>> task, ProfitLossLoaded::Report report,
                                    QString period)
{
    // Two quick fetches take, say, 4 and 5: the answer to 4 then finds m_generation at 5 and
    // leaves without emitting.
    const quint64 generation = ++m_generation;
    emit(ReportsLoading{});
    auto reply = co_await request(this, std::move(task));
    // gone() is tested before m_generation or another member is read, because the wait may have
    // outlasted this object.
    if (reply.gone() || generation != m_generation)
        co_return;
    if (reply.failed()) {
        emit(ReportsError{_handleError(reply.failure())});
        co_return;
    }
    RecordRead<nlohmann::json> read = reply.take();
    emit(ProfitLossLoaded{std::move(read.value), report, period, read.fromCache});
}

QCoro::Task<> ReportsBloc::on(FetchSalesReport event)
{
    // The period goes in twice: to the request, and to the state so that the screen knows which
    // period the figures are for.
    QCoro::Task<> run = fetchMap(m_repository.readSalesReport(event.period), ProfitLossLoaded::Report::sales, event.period);
    co_await run;
}

QCoro::Task<> ReportsBloc::on(FetchProfitLoss)
{
    QCoro::Task<> run = fetchMap(m_repository.readProfitLossReport(), ProfitLossLoaded::Report::profitLoss, QString());
    co_await run;
}

QCoro::Task<> ReportsBloc::on(FetchInventory)
{
    const quint64 generation = ++m_generation;
    // The ticket names the page to ask for and is handed back to land() and accept(), which is how
    // the pager ties an answer to its request.
    const PagedList::Ticket ticket = m_inventoryPages.startFirstPage();
    emit(ReportsLoading{});
    auto reply = co_await request(this, m_repository.readInventoryReport(ticket.page));
    if (reply.gone())
        co_return;
    // land() stands first so that it runs even when another report was asked for meanwhile; with
    // the tests swapped, the pager would not hear that this page had come back.
    if (!m_inventoryPages.land(ticket) || generation != m_generation)
        co_return;
    if (reply.failed()) {
        emit(ReportsError{_handleError(reply.failure())});
        co_return;
    }
    RecordRead<nlohmann::json> read = reply.take();
    // Only the value is moved out; read.fromCache is still needed for the state below.
    const nlohmann::json payload = std::move(read.value);
    const nlohmann::json rows = inventoryRows(payload);
    _inventoryItems = PagedItems<nlohmann::json>(rows.begin(), rows.end());
    // Points into payload, so payload has to stay whole until the state is built; the state gets a
    // copy of it.
    const nlohmann::json *lowStock = jsonField(payload, "low_stock");
    // Has to run before the emit, since page() and hasMore() there report what this page's row
    // count led to.
    m_inventoryPages.accept(ticket, _inventoryItems.size());
    emit(InventoryLoaded{payload, _inventoryItems, lowStock ? safeExtractList(*lowStock) : nlohmann::json::array(),
                         figureText(payload, {"total_value", "total_stock_value"}), figureText(payload, {"total_items"}),
                         m_inventoryPages.page(), m_inventoryPages.hasMore(), false, read.fromCache});
}

QCoro::Task<> ReportsBloc::on(LoadMoreInventory)
{
    const auto *loaded = std::get_if<InventoryLoaded>(&state());
    if (!loaded || !loaded->hasMore)
        co_return;
    const std::optional<PagedList::Ticket> next = m_inventoryPages.startNextPage();
    if (!next)
        co_return;
    // A copy, because `loaded` points into the current state, which the next emit replaces. It is
    // also the base for every state emitted below.
    const InventoryLoaded base = *loaded;
    // Read but not raised: a next page belongs to the report already shown, yet a fetch started
    // during the wait still outdates it.
    const quint64 generation = m_generation;
    emit(base.copyWith(true));
    auto reply = co_await request(this, m_repository.readInventoryReport(next->page));
    if (reply.gone())
        co_return;
    if (!m_inventoryPages.land(*next) || generation != m_generation)
        co_return;
    if (reply.failed()) {
        emit(ReportsError{_handleError(reply.failure())});
        // the rows shown again; the same page is asked for at the next request
        emit(base.copyWith(false));
        co_return;
    }
    const nlohmann::json rows = inventoryRows(reply.value().value);
    // An empty page ends the list without counting as a page: after pages 1 and 2, an empty page 3
    // leaves currentPage at 2 and sets hasMore to false.
    if (rows.empty()) {
        m_inventoryPages.setHasMore(false);
        emit(base.copyWith(false, std::nullopt, std::nullopt, false));
        co_return;
    }
    _inventoryItems.append(rows.begin(), rows.end());
    // The pager judges a page by its own rows, hence rows.size() and not the length of the whole
    // list, which after page 2 would include page 1.
    m_inventoryPages.accept(*next, rows.size());
    InventoryLoaded more = base.copyWith(false, _inventoryItems, m_inventoryPages.page(), m_inventoryPages.hasMore());
    // copyWith leaves fromCache alone, so it is joined here: a saved page 1 followed by a fresh
    // page 2 still counts as saved.
    more.fromCache = base.fromCache || reply.value().fromCache;
    emit(more);
}

QCoro::Task<> ReportsBloc::fetchDebts(bool supplier)
{
    // the kind is the one asked for, also when the request then fails
    _isSupplierDebts = supplier;
    const quint64 generation = ++m_generation;
    const PagedList::Ticket ticket = m_debtsPages.startFirstPage();
    emit(ReportsLoading{});
    QCoro::Task<RecordRead<nlohmann::json>> task = supplier ? m_repository.readSupplierDebts(ticket.page)
                                                            : m_repository.readCustomerDebts(ticket.page);
    auto reply = co_await request(this, std::move(task));
    if (reply.gone())
        co_return;
    if (!m_debtsPages.land(ticket) || generation != m_generation)
        co_return;
    if (reply.failed()) {
        emit(ReportsError{_handleError(reply.failure())});
        co_return;
    }
    RecordRead<nlohmann::json> read = reply.take();
    const nlohmann::json payload = std::move(read.value);
    // `rows` may refer into payload, which therefore stays in place until the coroutine ends.
    const nlohmann::json &rows = safeExtractList(payload);
    _debtsItems = PagedItems<nlohmann::json>(rows.begin(), rows.end());
    _debtsTotal = extractTotal(payload);
    m_debtsPages.accept(ticket, _debtsItems.size());
    emit(DebtsLoaded{payload, _debtsItems, _debtsTotal, supplier, m_debtsPages.page(), m_debtsPages.hasMore(), false,
                     read.fromCache});
}

QCoro::Task<> ReportsBloc::on(FetchCustomerDebts)
{
    QCoro::Task<> run = fetchDebts(false);
    co_await run;
}

QCoro::Task<> ReportsBloc::on(FetchSupplierDebts)
{
    QCoro::Task<> run = fetchDebts(true);
    co_await run;
}

QCoro::Task<> ReportsBloc::on(LoadMoreDebts)
{
    const auto *loaded = std::get_if<DebtsLoaded>(&state());
    if (!loaded || !loaded->hasMore)
        co_return;
    const std::optional<PagedList::Ticket> next = m_debtsPages.startNextPage();
    if (!next)
        co_return;
    const DebtsLoaded base = *loaded;
    const quint64 generation = m_generation;
    // the kind of the last debts fetch, whatever the state shows
    const bool supplier = _isSupplierDebts;
    emit(base.copyWith(true));
    QCoro::Task<RecordRead<nlohmann::json>> task = supplier ? m_repository.readSupplierDebts(next->page)
                                                            : m_repository.readCustomerDebts(next->page);
    auto reply = co_await request(this, std::move(task));
    if (reply.gone())
        co_return;
    if (!m_debtsPages.land(*next) || generation != m_generation)
        co_return;
    if (reply.failed()) {
        emit(ReportsError{_handleError(reply.failure())});
        // Without this second state the error would stay current, and the next LoadMoreDebts would
        // find no DebtsLoaded and do nothing.
        emit(base.copyWith(false));
        co_return;
    }
    const nlohmann::json &rows = safeExtractList(reply.value().value);
    if (rows.empty()) {
        m_debtsPages.setHasMore(false);
        emit(base.copyWith(false, std::nullopt, std::nullopt, false));
        co_return;
    }
    // The shared list grows only after the checks above, so an outdated or failed page leaves no
    // rows behind in it.
    _debtsItems.append(rows.begin(), rows.end());
    m_debtsPages.accept(*next, rows.size());
    DebtsLoaded more = base.copyWith(false, _debtsItems, m_debtsPages.page(), m_debtsPages.hasMore());
    more.fromCache = base.fromCache || reply.value().fromCache;
    emit(more);
}
