#pragma once

#include "features/suppliers/presentation/bloc/suppliers_event.h"
#include "features/suppliers/presentation/bloc/suppliers_state.h"
#include "kit/bloc/bloc.h"

#include <QSet>

#include <nlohmann/json.hpp>

class SuppliersRepository;

// Behind every supplier screen: the list with its search and paging (the pages as the back end
// or the cache gave them, not narrowed again), one supplier's details, and creating, changing
// and deleting suppliers. Every failure, of actions too, is a SuppliersError.
//
// Like the customers, every LoadSuppliers has a generation, and the answers of superseded loads
// (and of next pages asked for before them) are dropped: the list is searched on every
// keystroke, and a slow answer to "a" must not replace the one to "ab".
class SuppliersBloc : public Bloc<SuppliersEvent, SuppliersState>
{
    Q_OBJECT
public:
    explicit SuppliersBloc(SuppliersRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text, by fragments of its lower-case form.
    static QString _handleError(const QString &failureText);
    // The body of a creation or change: "name", "contact_name", "phone", "address" and "balance"
    // (a double: 250 goes as 250.0).
    static nlohmann::ordered_json supplierBody(const QString &name, const QString &phone, const QString &contactName,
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
    QCoro::Task<> on(LoadSuppliers event);
    QCoro::Task<> on(LoadMoreSuppliers event);
    QCoro::Task<> on(LoadSupplierDetails event);
    QCoro::Task<> on(CreateSupplier event);
    QCoro::Task<> on(UpdateSupplier event);
    QCoro::Task<> on(DeleteSupplier event);
    // Publishes the success or the error; yields whether the request succeeded.
    QCoro::Task<bool> run(QCoro::Task<void> request, QString successMessage);

    SuppliersRepository &m_repository;
    std::vector<SupplierModel> m_suppliers;
    QString m_search;
    bool m_loadingMore = false;
    quint64 m_loadMoreRun = 0;
    quint64 m_generation = 0;
    quint64 m_detailsGeneration = 0;  // a details reply that a newer load superseded is dropped
    QSet<qint64> m_deleting;          // suppliers whose delete is on its way: no second one
};
