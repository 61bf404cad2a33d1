#pragma once

#include <QString>
#include <variant>

struct LoadExpenses
{
    bool operator==(const LoadExpenses &) const = default;
};

struct LoadMoreExpenses
{
    bool operator==(const LoadMoreExpenses &) const = default;
};

// Equal by title, amount and date; the note and the category take no part.
struct CreateExpense
{
    QString title;
    double amount = 0.0;  // dollars
    QString date;         // yyyy-mm-dd
    QString note;
    QString category;
    bool operator==(const CreateExpense &other) const
    {
        return title == other.title && amount == other.amount && date == other.date;
    }
};

// Equal by id, title, amount and date.
struct UpdateExpense
{
    qint64 id = 0;
    QString title;
    double amount = 0.0;
    QString date;
    QString note;
    QString category;
    bool operator==(const UpdateExpense &other) const
    {
        return id == other.id && title == other.title && amount == other.amount && date == other.date;
    }
};

struct DeleteExpense
{
    qint64 id = 0;
    bool operator==(const DeleteExpense &) const = default;
};

using ExpensesEvent = std::variant<LoadExpenses, LoadMoreExpenses, CreateExpense, UpdateExpense, DeleteExpense>;
