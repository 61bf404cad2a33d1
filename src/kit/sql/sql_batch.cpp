/*
 * Records steps as indexes into a list of distinct statements and ranges of one flat argument
 * list. After six stored values, a step with three gets first argument 6 and count 3.
 */
#include "kit/sql/sql_batch.h"

void SqlBatch::addWithArguments(std::string_view sql, std::vector<SqlValue> arguments)
{
    const auto first = std::uint32_t(m_arguments.size());
    for (auto &value : arguments)
        m_arguments.push_back(std::move(value));
    m_steps.push_back({statementIndex(sql), first, std::uint32_t(arguments.size())});
}

void SqlBatch::reserve(std::size_t steps, std::size_t arguments)
{
    m_steps.reserve(steps);
    m_arguments.reserve(arguments);
}

// Tries the last used statement first, then searches the list. Statements are only appended, so
// indexes already stored in steps stay valid.
std::uint32_t SqlBatch::statementIndex(std::string_view sql)
{
    // A batch holds few distinct statements, usually the same insert over and over.
    if (m_lastStatement < m_statements.size() && m_statements[m_lastStatement] == sql)
        return m_lastStatement;
    for (std::uint32_t i = 0; i < m_statements.size(); ++i) {
        if (m_statements[i] == sql)
            return m_lastStatement = i;
    }
    m_statements.emplace_back(sql);
    return m_lastStatement = std::uint32_t(m_statements.size() - 1);
}
