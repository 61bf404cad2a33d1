/*
 * The states of one payment: initial, loading, then success or error. The last two carry the text
 * shown to the user; the others carry nothing.
 */
#pragma once

#include <QString>
#include <variant>

struct PaymentsInitial
{
    bool operator==(const PaymentsInitial &) const = default;
};

struct PaymentsLoading
{
    bool operator==(const PaymentsLoading &) const = default;
};

struct PaymentSuccess
{
    QString message;
    bool operator==(const PaymentSuccess &) const = default;
};

struct PaymentsError
{
    QString message;
    bool operator==(const PaymentsError &) const = default;
};

using PaymentsState = std::variant<PaymentsInitial, PaymentsLoading, PaymentSuccess, PaymentsError>;
