#include "features/settings/presentation/bloc/trash_bloc.h"

#include "core/utils/app_exception.h"
#include "features/settings/data/repositories/trash_repository.h"

namespace {

const QString kUnexpected = QStringLiteral("حدث خطأ غير متوقع. حاول مرة أخرى.");

// The list of a trash reply: the reply itself when it is a list, else its "data" (or the reply
// when "data" is missing or null). Anything else is no list.
const nlohmann::json *itemsOf(const nlohmann::json &reply)
{
    if (reply.is_array())
        return &reply;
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

QString TrashBloc::_handleError(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception &e) {
        QString text = failureText(e);
        const QString prefix = QStringLiteral("Exception: ");
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0)
            text.remove(at, prefix.size());
        if (text.isEmpty() || text == QStringLiteral("حدث خطأ غير متوقع"))
            return kUnexpected;
        return text;
    } catch (...) {
    }
    return kUnexpected;
}

QCoro::Task<> TrashBloc::on(LoadTrash event)
{
    QPointer<TrashBloc> self(this);
    emit(TrashLoading{event.type});
    bool failed = false;
    nlohmann::json items;
    try {
        const nlohmann::json reply = co_await m_repository.getTrashItems(event.type);
        if (const nlohmann::json *list = itemsOf(reply))
            items = *list;
        else
            failed = true;
    } catch (const std::exception &) {
        failed = true;
    }
    if (!self)
        co_return;
    if (failed)
        emit(TrashError{QStringLiteral("فشل تحميل سلة المهملات")});
    else
        emit(TrashLoaded{std::move(items), event.type});
}

QCoro::Task<> TrashBloc::on(RestoreItem event)
{
    QPointer<TrashBloc> self(this);
    emit(TrashLoading{event.type});
    std::exception_ptr error;
    try {
        co_await m_repository.restoreItem(event.type, event.id);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    if (error) {
        emit(TrashError{_handleError(error), event.type});
        co_return;
    }
    emit(TrashActionSuccess{QStringLiteral("تمت الاستعادة بنجاح")});
    add(LoadTrash{event.type});
}

QCoro::Task<> TrashBloc::on(RestoreMultipleItems event)
{
    QPointer<TrashBloc> self(this);
    emit(TrashLoading{event.type});
    QList<qint64> restored;
    std::exception_ptr error;
    for (const qint64 id : event.ids) {
        try {
            co_await m_repository.restoreItem(event.type, id);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self)
            co_return;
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
