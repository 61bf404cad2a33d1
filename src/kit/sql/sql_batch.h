#pragma once

#include "kit/sql/sql_value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Statements collected on one thread and run on the worker as one transaction: all of them take
// effect or none. Repeated statements share one prepared statement; the bound values are kept in
// one flat list so that a page of rows costs no allocation per row.
class SqlBatch
{
public:
    struct Step
    {
        std::uint32_t statement;  // index into statements()
        std::uint32_t firstArgument;
        std::uint32_t argumentCount;
    };

    // Adds one statement with its values, bound to its "?" parameters in order.
    template <typename... Values>
    void add(std::string_view sql, Values &&...values)
    {
        const auto first = std::uint32_t(m_arguments.size());
        (m_arguments.emplace_back(SqlValue(std::forward<Values>(values))), ...);
        m_steps.push_back({statementIndex(sql), first, std::uint32_t(sizeof...(Values))});
    }

    void addWithArguments(std::string_view sql, std::vector<SqlValue> arguments);

    void reserve(std::size_t steps, std::size_t arguments);
    bool isEmpty() const { return m_steps.empty(); }
    std::size_t size() const { return m_steps.size(); }

    const std::vector<std::string> &statements() const { return m_statements; }
    const std::vector<Step> &steps() const { return m_steps; }
    const std::vector<SqlValue> &arguments() const { return m_arguments; }

private:
    std::uint32_t statementIndex(std::string_view sql);

    std::vector<std::string> m_statements;
    std::vector<Step> m_steps;
    std::vector<SqlValue> m_arguments;
    std::uint32_t m_lastStatement = 0;
};
