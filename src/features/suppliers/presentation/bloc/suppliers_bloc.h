#pragma once

#include "core/bloc/account_list_bloc.h"
#include "features/suppliers/presentation/bloc/suppliers_event.h"
#include "features/suppliers/presentation/bloc/suppliers_state.h"

#include <nlohmann/json.hpp>

class SuppliersRepository;

// What the suppliers' list does its own way: the pages as the back end or the cache gave them,
// not narrowed again; the list carries its search text; nothing shows a next page on its way.
// (The list is searched on every keystroke: a slow answer to "a" must not replace the one to "ab".)
struct SupplierListRules : AccountListTypes<SuppliersRepository, SupplierModel, SuppliersEvent, SuppliersState,
                                            SuppliersLoading, SuppliersLoaded, SuppliersError, SupplierDetailsLoaded>
{
    static std::vector<SupplierModel> narrowed(std::vector<SupplierModel> page, const QString &) { return page; }
    static SuppliersLoaded firstPage(const std::vector<SupplierModel> &suppliers, bool hasMore, const QString &search)
    {
        return SuppliersLoaded{suppliers, 1, hasMore, search};
    }
    static SuppliersLoaded nextPage(const SuppliersLoaded &base, const std::vector<SupplierModel> &suppliers, int page,
                                    bool hasMore)
    {
        return base.copyWith(hasMore, suppliers, page);
    }
    static std::optional<SuppliersLoaded> fetchingMore(const SuppliersLoaded &) { return std::nullopt; }
};

// Behind every supplier screen: the list with its search and paging, one supplier's details,
// and creating, changing and deleting suppliers. Every failure, of actions too, is a
// SuppliersError.
class SuppliersBloc : public AccountListBloc<SupplierListRules>
{
    Q_OBJECT
public:
    explicit SuppliersBloc(SuppliersRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text, by fragments of its lower-case form.
    static QString _handleError(const QString &failureText);
    // The body of a creation or change: "name", "contact_name", "phone", "address" and "balance"
    // (a double: 250 goes as 250.0).
    static nlohmann::json supplierBody(const QString &name, const QString &phone, const QString &contactName,
                                       const QString &address, double balance);

    static QString createdMessage() { return QStringLiteral("تم إضافة المورد بنجاح "); }
    static QString updatedMessage() { return QStringLiteral("تم تعديل بيانات المورد بنجاح "); }
    static QString deletedMessage() { return QStringLiteral("تم حذف المورد بنجاح ") + QChar(0xFE0F); }

Q_SIGNALS:
    // A DeleteSupplier ended, after its state was published. A failure that repeats the error on
    // show publishes no state (equal states are not published again); this still tells the form.
    void deleteFinished(bool succeeded);

protected:
    QCoro::Task<> mapEvent(SuppliersEvent event) override;

private:
    QCoro::Task<> on(LoadSuppliers event) { return loadFirstPage(event.search); }
    QCoro::Task<> on(LoadMoreSuppliers) { return loadNextPage(); }
    QCoro::Task<> on(LoadSupplierDetails event) { return loadDetails(event.id); }
    QCoro::Task<> on(CreateSupplier event);
    QCoro::Task<> on(UpdateSupplier event);
    QCoro::Task<> on(DeleteSupplier event);
    // Publishes the success or the error; yields whether the request succeeded.
    QCoro::Task<bool> run(QCoro::Task<void> change, QString successMessage);
};
