#pragma once

#include "features/invoices/data/models/invoice_model.h"
#include "kit/bloc/paged_list.h"

#include <QString>
#include <optional>
#include <variant>

struct InvoicesInitial
{
    bool operator==(const InvoicesInitial &) const = default;
};

struct InvoicesLoading
{
    bool operator==(const InvoicesLoading &) const = default;
};

struct InvoicesLoaded
{
    PagedItems<InvoiceModel> invoices;   // every invoice loaded so far, in page order
    int currentPage = 1;                 // the last page loaded
    bool hasMore = false;                // the last page fetched was full
    bool isLoadingMore = false;          // a next page is being fetched
    bool fromCache = false;              // some rows are the copy saved on this device

    // What is given replaces the old value; isLoadingMore is always given; fromCache is carried over.
    InvoicesLoaded copyWith(bool loadingMore, std::optional<PagedItems<InvoiceModel>> newInvoices = std::nullopt,
                            std::optional<int> page = std::nullopt, std::optional<bool> more = std::nullopt) const
    {
        return InvoicesLoaded{newInvoices ? std::move(*newInvoices) : invoices, page.value_or(currentPage),
                              more.value_or(hasMore), loadingMore, fromCache};
    }

    bool operator==(const InvoicesLoaded &) const = default;
};

struct InvoicesError
{
    QString message;
    bool operator==(const InvoicesError &) const = default;
};

struct InvoiceActionSuccess
{
    QString message;
    bool operator==(const InvoiceActionSuccess &) const = default;
};

using InvoicesState = std::variant<InvoicesInitial, InvoicesLoading, InvoicesLoaded, InvoicesError, InvoiceActionSuccess>;
