/*
 * Loads trash lists and restores records, one handler per event type. Restores publish their
 * outcome and then queue a LoadTrash for the same type, so the list shown comes from the
 * repository and is not edited here. After each request, reply.gone() is checked before the bloc
 * is used again.
 */
#include "features/settings/presentation/bloc/trash_bloc.h"

#include "core/utils/app_exception.h"
#include "features/settings/data/repositories/trash_repository.h"
#include "kit/bloc/request.h"

namespace {

const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى.");

// The list of a trash reply: the reply itself when it is a list, else its "data" (or the reply
// when "data" is missing or null). Anything else is no list.
const nlohmann::json *itemsOf(const nlohmann::json &reply)
{
    if (reply.is_array())
        return &reply;
    // An object without usable "data" leaves `items` on the reply itself, which is no array and so
    // gives null below.
    const nlohmann::json *items = &reply;
    if (reply.is_object()) {
        const auto data = reply.find("data");
        if (data != reply.end() && !data->is_null())
            items = &*data;
    }
    return items->is_array() ? items : nullptr;
}

} // namespace

TrashBloc::TrashBloc(TrashRepository &repository, QObject *parent)
    : Bloc(TrashInitial{}, parent), m_repository(repository)
{}

QCoro::Task<> TrashBloc::mapEvent(TrashEvent event)
{
    return std::visit([this](auto e) { return on(std::move(e)); }, std::move(event));
}

// Rethrows the stored exception to reach its text. A null pointer or an exception not derived from
// std::exception falls through to the general message.
QString TrashBloc::_handleError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        QString text = failureText(e);
        const QString prefix = QStringLiteral("Exception: ");
        // Only the first occurrence is cut, wherever it stands: "Exception: no access" has it at 0
        // and becomes "no access".
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0)
            text.remove(at, prefix.size());
        // The bare general phrase is swapped for the fuller text that also asks the user to try
        // again.
        if (text.isEmpty() || text == QStringLiteral("حدث خطأ غير متوقع"))
            return kUnexpected;
        return text;
    } catch (...) {
    }
    return kUnexpected;
}

QCoro::Task<> TrashBloc::on(LoadTrash event)
{
    emit(TrashLoading{event.type});
    auto reply = co_await request(this, m_repository.getTrashItems(event.type));
    if (reply.gone())
        co_return;
    // `items` points into the value held by `reply`, which must therefore outlive the copy made
    // for TrashLoaded.
    const nlohmann::json *items = reply.succeeded() ? itemsOf(reply.value()) : nullptr;
    if (!items)
        emit(TrashError{QStringLiteral("فشل تحميل سلة المهملات")});
    else
        emit(TrashLoaded{*items, event.type});
}

QCoro::Task<> TrashBloc::on(RestoreItem event)
{
    emit(TrashLoading{event.type});
    auto reply = co_await request(this, m_repository.restoreItem(event.type, event.id));
    if (reply.gone())
        co_return;
    if (reply.failed()) {
        emit(TrashError{_handleError(reply.error()), event.type});
        co_return;
    }
    emit(TrashActionSuccess{QStringLiteral("تمت الاستعادة بنجاح")});
    add(LoadTrash{event.type});
}

QCoro::Task<> TrashBloc::on(RestoreMultipleItems event)
{
    emit(TrashLoading{event.type});
    QList<qint64> restored;
    std::exception_ptr error;
    // Each request is awaited before the next, so `restored` is the leading part of the ids: with
    // 4, 7, 9 and a failure at 7 it holds only 4, and 9 is not sent.
    for (const qint64 id : event.ids) {
        auto reply = co_await request(this, m_repository.restoreItem(event.type, id));
        if (reply.gone())
            co_return;
        error = reply.error();
        if (error)
            break;  // the rest are not sent; those restored stay restored
        restored.append(id);
    }
    if (error) {
        emit(TrashError{_handleError(error), event.type, restored});
        // What did come back is shown: the list is read again, as after a success.
        if (!restored.isEmpty())
            add(LoadTrash{event.type});
        co_return;
    }
    emit(TrashActionSuccess{QStringLiteral("تمت استعادة ") + QString::number(restored.size())
                            + QStringLiteral(" عناصر بنجاح")});
    add(LoadTrash{event.type});
}
