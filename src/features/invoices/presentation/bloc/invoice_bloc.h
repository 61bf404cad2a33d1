#pragma once

#include "features/invoices/presentation/bloc/invoice_event.h"
#include "features/invoices/presentation/bloc/invoice_state.h"
#include "kit/bloc/bloc.h"
#include "kit/bloc/paged_list.h"

#include <nlohmann/json.hpp>

class InvoicesRepository;

// Behind the invoice list and the invoice editor: sale or purchase invoices page by page,
// narrowed by payment status, and creating, changing and deleting one.
//
// Every first-page load starts a new generation of the list: a page (first or next) asked for
// before it lands without effect, so the list always belongs to the last filter sent.
class InvoicesBloc : public Bloc<InvoicesEvent, InvoicesState>
{
    Q_OBJECT
public:
    explicit InvoicesBloc(InvoicesRepository &repository, QObject *parent = nullptr);

    // The message for a failure's text ("Exception: …"), by fragments of its lower-case form.
    static QString _handleError(const QString &failureText);

    // The body of a created or changed invoice: the person under "supplier_id" for a type that
    // contains "purchase", else "customer_id"; remaining and status worked out in cents; total,
    // paid and remaining as two-decimal numbers; the keys go out in the order the back end documents.
    static nlohmann::ordered_json requestBody(qint64 personId, const QString &type, double total, double paid,
                                             const QString &date, const std::vector<nlohmann::json> &items,
                                             const QString &note, const std::optional<QString> &discountType,
                                             double discountValue);
    // "paid" when nothing is left to pay (to the cent), "partial" when something was paid, else
    // "unpaid". An amount that is no number leaves the invoice open, and a paid that is none
    // counts as nothing paid.
    static QString statusFor(double total, double paid);

    static QString createdMessage() { return QStringLiteral("تم حفظ الفاتورة بنجاح"); }
    static QString updatedMessage() { return QStringLiteral("تم تعديل الفاتورة بنجاح"); }
    static QString deletedMessage() { return QStringLiteral("تم حذف الفاتورة بنجاح"); }

    // The filter the list requests use.
    bool isSale() const { return _isSale; }
    const QString &currentStatus() const { return _currentStatus; }

protected:
    QCoro::Task<> mapEvent(InvoicesEvent event) override;

private:
    QCoro::Task<> on(LoadInvoices event);
    QCoro::Task<> on(LoadMoreInvoices event);
    QCoro::Task<> on(FilterInvoices event);
    QCoro::Task<> on(CreateInvoice event);
    QCoro::Task<> on(UpdateInvoice event);
    QCoro::Task<> on(DeleteInvoice event);
    QCoro::Task<> save(QCoro::Task<void> request, QString successMessage);
    QString currentType() const;

    InvoicesRepository &_repository;
    PagedItems<InvoiceModel> _allInvoices;
    bool _isSale = true;
    QString _currentStatus = InvoiceModel::filterAll;
    PagedList m_pages;
};
