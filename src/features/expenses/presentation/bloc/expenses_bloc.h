#pragma once

#include "features/expenses/presentation/bloc/expenses_event.h"
#include "features/expenses/presentation/bloc/expenses_state.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"

#include <nlohmann/json.hpp>

#include <vector>

class ExpensesRepository;

// Behind the expenses screen and every expense form (each has its own): the list page by page,
// and creating, changing and deleting an expense. Every failure is published with a fixed text
// of its handler; the underlying failure's text is never shown.
//
// A first page (a load, a retry, the reload after a delete) starts a new generation of the list:
// a next page asked for before it lands without effect.
class ExpensesBloc : public Bloc<ExpensesEvent, ExpensesState>
{
    Q_OBJECT
public:
    explicit ExpensesBloc(ExpensesRepository &repository, QObject *parent = nullptr);

    static QString loadFailedMessage() { return QStringLiteral("فشل تحميل المصاريف"); }
    static QString loadMoreFailedMessage() { return QStringLiteral("حدث خطأ أثناء تحميل المزيد، تأكد من الإنترنت"); }
    static QString createdMessage() { return QStringLiteral("تم حفظ المصروف بنجاح"); }
    static QString createFailedMessage() { return QStringLiteral("تأكد من اتصالك بالانترنت"); }
    static QString updatedMessage() { return QStringLiteral("تم تحديث المصروف بنجاح"); }
    static QString updateFailedMessage() { return QStringLiteral("فشل تحديث المصروف"); }
    static QString deletedMessage() { return QStringLiteral("تم الحذف"); }
    static QString deleteFailedMessage() { return QStringLiteral("فشل الحذف"); }

    // The body of a creation or change: "title", "amount" (a number, dollars), "date", "note",
    // "category".
    static nlohmann::ordered_json expenseBody(const QString &title, double amount, const QString &date, const QString &note,
                                      const QString &category);

Q_SIGNALS:
    // A handler failed with `message`, published as ExpensesError. Emitted for every failure,
    // also when the same error is already on show and no state is published, so each failure
    // gets its notice.
    void failed(const QString &message);

protected:
    QCoro::Task<> mapEvent(ExpensesEvent event) override;

private:
    QCoro::Task<> on(LoadExpenses event);
    QCoro::Task<> on(LoadMoreExpenses event);
    QCoro::Task<> on(CreateExpense event);
    QCoro::Task<> on(UpdateExpense event);
    QCoro::Task<> on(DeleteExpense event);
    // Loads page 1 into the list and publishes it, or publishes the load's failure.
    QCoro::Task<> reloadFirstPage();
    QCoro::Task<> save(QCoro::Task<void> request, QString successMessage, QString failureMessage);
    void fail(const QString &message);

    ExpensesRepository &m_repository;
    PagedItems<nlohmann::json> _allExpenses;
    PagedList m_pages;
};
