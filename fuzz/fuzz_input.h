#pragma once

// Shared by the fuzz targets: a reader that takes typed values off the fuzzer's bytes (zeros once
// they run out, so every input is usable) and a check that stops the run with a message.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                     \
    do {                                                                                          \
        if (!(condition)) {                                                                       \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);    \
            std::abort();                                                                         \
        }                                                                                         \
    } while (false)

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, std::size_t size)
        : m_data(reinterpret_cast<const char *>(data)), m_size(size)
    {}

    bool empty() const { return m_at >= m_size; }

    uint8_t byte()
    {
        return empty() ? 0 : uint8_t(m_data[m_at++]);
    }

    template <typename T>
    T raw()
    {
        T value{};
        const std::size_t n = std::min(sizeof(T), m_size - m_at);
        std::memcpy(&value, m_data + m_at, n);
        m_at += n;
        return value;
    }

    // Up to `limit` bytes, their count given by the next byte.
    std::string_view shortText(std::size_t limit = 255)
    {
        return take(std::min<std::size_t>(byte(), limit));
    }

    std::string_view take(std::size_t n)
    {
        n = std::min(n, m_size - m_at);
        const std::string_view piece(m_data + m_at, n);
        m_at += n;
        return piece;
    }

    std::string_view rest() { return take(m_size - m_at); }

private:
    const char *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};
