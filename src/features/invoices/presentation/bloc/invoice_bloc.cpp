/*
 * Drives the invoice list and the saving and deleting of invoices: mapEvent hands each event to
 * its handler, which awaits the repository and emits states. _isSale and _currentStatus select the
 * list, _allInvoices collects its pages, and m_pages tells whether a reply still belongs to the
 * current load. Creating and updating share requestBody and save; filtering and a successful
 * deletion queue LoadInvoices. After a request is awaited, reply.gone() has to be checked before
 * any member is used.
 */
#include "features/invoices/presentation/bloc/invoice_bloc.h"

#include "core/utils/app_exception.h"
#include "core/utils/money.h"
#include "core/utils/typed_amount.h"
#include "features/invoices/data/repositories/invoices_repository.h"
#include "kit/bloc/request.h"

#include <QPointer>

namespace {

// Money goes out rounded to the cent, as the payment form sends it; a value that is no number
// goes as it is (JSON writes it as null) and the back end refuses it.
nlohmann::ordered_json amountValue(std::optional<qint64> cents, double amount)
{
    return cents ? nlohmann::ordered_json(centsToDollars(*cents)) : nlohmann::ordered_json(amount);
}

} // namespace

InvoicesBloc::InvoicesBloc(InvoicesRepository &repository, QObject *parent)
    : Bloc(InvoicesInitial{}, parent), _repository(repository)
{}

QCoro::Task<> InvoicesBloc::mapEvent(InvoicesEvent event)
{
    // The overload is chosen by the event's type, so a new event in the variant needs its own
    // handler to compile. Handlers that suspend take their event by value, because the one held
    // here is gone by the time they resume.
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

QString InvoicesBloc::_handleError(const QString &failureText)
{
    static const QString connection = QStringLiteral("تأكد من اتصالك بالإنترنت.");
    return failureMessage(failureText, {
        {QStringLiteral("connection"), connection},
        {QStringLiteral("timeout"), connection},
        {QStringLiteral("not found"), QStringLiteral("الفاتورة غير موجودة.")},
    });
}

QString InvoicesBloc::statusFor(double total, double paid)
{
    const std::optional<qint64> totalCents = toCents(total);
    const std::optional<qint64> paidCents = toCents(paid);
    // Compared in cents so that binary fractions do not matter: 0.1 + 0.2 paid on 0.3 is 30
    // against 30, hence paid. Overpayment and a total of 0 with nothing paid count as paid too.
    if (totalCents && paidCents && *totalCents - *paidCents <= 0)
        return InvoiceModel::statusPaid;
    // Also the answer when the total cannot be held in cents but something was paid.
    if (paidCents && *paidCents > 0)
        return InvoiceModel::statusPartial;
    return InvoiceModel::statusUnpaid;
}

nlohmann::ordered_json InvoicesBloc::requestBody(qint64 personId, const QString &type, double total, double paid,
                                                 const QString &date, const std::vector<nlohmann::json> &items,
                                                 const QString &note, const std::optional<QString> &discountType,
                                                 double discountValue)
{
    const std::optional<qint64> totalCents = toCents(total);
    const std::optional<qint64> paidCents = toCents(paid);
    // Subtracts the rounded figures so that the three amounts sent agree: total 10.004 and paid
    // 5.006 go out as 10.00 and 5.01, leaving 4.99, while rounding the raw difference of 4.998
    // would give 5.00.
    const std::optional<qint64> remainingCents =
        totalCents && paidCents ? std::optional<qint64>(*totalCents - *paidCents) : std::nullopt;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Matching a part of the type covers "purchase" and "purchase_return" alike.
    body[type.contains(QLatin1String("purchase")) ? "supplier_id" : "customer_id"] = personId;
    body["type"] = type.toStdString();
    body["total"] = amountValue(totalCents, total);
    body["paid"] = amountValue(paidCents, paid);
    body["remaining"] = amountValue(remainingCents, total - paid);
    body["date"] = date.toStdString();
    body["status"] = statusFor(total, paid).toStdString();
    // The items are plain json, which keeps its keys sorted, so only the keys set directly on the
    // body follow the order written here.
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (const nlohmann::json &item : items)
        lines.push_back(nlohmann::ordered_json(item));
    body["items"] = std::move(lines);
    body["note"] = note.toStdString();
    body["discount_type"] =
        discountType ? nlohmann::ordered_json(discountType->toStdString()) : nlohmann::ordered_json(nullptr);
    // Not rounded to the cent like the amounts above, since under the percentage type it is not
    // money.
    body["discount_value"] = discountValue;
    return body;
}

QString InvoicesBloc::currentType() const
{
    return _isSale ? InvoiceModel::typeSale : InvoiceModel::typePurchase;
}

QCoro::Task<> InvoicesBloc::on(LoadInvoices)
{
    const PagedList::Ticket ticket = m_pages.startFirstPage();
    // Status and type are copied before the wait, because a FilterInvoices event may change the
    // fields while the request runs.
    const QString status = _currentStatus;
    const QString type = currentType();
    emit(InvoicesLoading{});
    auto reply = co_await request(this, _repository.readInvoices(1, status, type));
    // gone, or a newer load (another filter, a reload) replaced this one
    if (reply.gone() || !m_pages.land(ticket))
        co_return;
    if (reply.failed()) {
        // _allInvoices keeps its former rows; only the emitted state changes.
        emit(InvoicesError{_handleError(reply.failure())});
        co_return;
    }
    ListPage<std::vector<InvoiceModel>> first = reply.take();
    _allInvoices = std::move(first.rows);
    // Has to come before hasMore() is read for the state below, as the page's row count feeds it.
    m_pages.accept(ticket, _allInvoices.size());
    emit(InvoicesLoaded{_allInvoices, 1, m_pages.hasMore(), false, first.fromCache()});
}

QCoro::Task<> InvoicesBloc::on(LoadMoreInvoices)
{
    const auto *loaded = std::get_if<InvoicesLoaded>(&state());
    if (!loaded || !loaded->hasMore || m_pages.loadingMore())
        co_return;
    const std::optional<PagedList::Ticket> next = m_pages.startNextPage();
    if (!next)
        co_return;
    // A copy, because the emit below replaces the state that `loaded` points into, and the handler
    // still needs the old list after the wait.
    const InvoicesLoaded base = *loaded;
    const QString status = _currentStatus;
    const QString type = currentType();
    const int page = next->page;
    emit(base.copyWith(true));
    // offline, a page the cache does not hold fails like the request: it is no end of the list
    auto reply = co_await request(this, nextPage(_repository.readInvoices(page, status, type)));
    // a page of a list that a newer load replaced is dropped; the in-flight flag is cleared still
    if (reply.gone() || !m_pages.land(*next))
        co_return;
    if (reply.failed()) {
        // no error: the loader goes and the same page is asked for at the next scroll
        emit(base.copyWith(false));
        co_return;
    }
    ListPage<std::vector<InvoiceModel>> read = reply.take();
    std::vector<InvoiceModel> fetched = std::move(read.rows);
    // An empty page that did not fail is the real end of the list: rows and page number stay, and
    // hasMore goes to false so that scrolling stops asking.
    if (fetched.empty()) {
        m_pages.setHasMore(false);
        emit(base.copyWith(false, std::nullopt, std::nullopt, false));
        co_return;
    }
    m_pages.accept(*next, fetched.size());
    _allInvoices.append(std::make_move_iterator(fetched.begin()), std::make_move_iterator(fetched.end()));
    InvoicesLoaded more = base.copyWith(false, _allInvoices, page, m_pages.hasMore());
    // Once one page has come from the cache, the whole list stays marked, even if later pages come
    // from the back end.
    more.fromCache = base.fromCache || read.fromCache();
    emit(more);
}

QCoro::Task<> InvoicesBloc::on(FilterInvoices event)
{
    _isSale = event.isSale;
    _currentStatus = event.status;
    // Queued after both fields are set, since the load reads them when it starts. Its new first
    // page makes replies still under way for the old filter stale.
    add(LoadInvoices{});
    co_return;
}

// The common end of creating and updating. It does not reload the list; whoever handles the
// success state has to ask for that.
QCoro::Task<> InvoicesBloc::save(QCoro::Task<void> task, QString successMessage)
{
    auto reply = co_await request(this, std::move(task));
    if (reply.gone())
        co_return;
    if (reply.failed())
        emit(InvoicesError{_handleError(reply.failure())});
    else
        emit(InvoiceActionSuccess{successMessage});
}

// (Tasks are named before they are awaited: g++ 12 mishandles temporaries inside co_await.)
QCoro::Task<> InvoicesBloc::on(CreateInvoice event)
{
    // This takes the place of InvoicesLoaded, so LoadMoreInvoices does nothing until a list has
    // been loaded again.
    emit(InvoicesLoading{});
    const nlohmann::ordered_json body = requestBody(event.personId, event.type, event.total, event.paid, event.date,
                                            event.items, event.note, event.discountType, event.discountValue);
    QCoro::Task<> run = save(_repository.createInvoice(body), createdMessage());
    co_await run;
}

QCoro::Task<> InvoicesBloc::on(UpdateInvoice event)
{
    emit(InvoicesLoading{});
    const nlohmann::ordered_json body = requestBody(event.personId, event.type, event.total, event.paid, event.date,
                                            event.items, event.note, event.discountType, event.discountValue);
    QCoro::Task<> run = save(_repository.updateInvoice(event.id, body), updatedMessage());
    co_await run;
}

QCoro::Task<> InvoicesBloc::on(DeleteInvoice event)
{
    // No loading state comes first, so the list stays up while the deletion runs.
    auto reply = co_await request(this, _repository.deleteInvoice(event.id));
    if (reply.gone())
        co_return;
    if (reply.failed()) {
        // Returns without a reload, leaving the error as the last state.
        emit(InvoicesError{_handleError(reply.failure())});
        co_return;
    }
    // the notice first, then the reload's own states (loading, then the list)
    emit(InvoiceActionSuccess{deletedMessage()});
    add(LoadInvoices{});
}
