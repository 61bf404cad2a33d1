#pragma once

#include <stdexcept>
#include <string>

// A failure reported by SQLite (or by the layer around it). Carries SQLite's extended result
// code; primaryCode() is its low byte (SQLITE_CORRUPT, SQLITE_NOTADB, ...).
class SqlError : public std::runtime_error
{
public:
    SqlError(int extendedCode, const std::string &message)
        : std::runtime_error(message), m_code(extendedCode)
    {}

    int code() const noexcept { return m_code; }
    int primaryCode() const noexcept { return m_code & 0xff; }

private:
    int m_code;
};
