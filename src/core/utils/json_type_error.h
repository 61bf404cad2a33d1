#pragma once

#include <stdexcept>
#include <string>

// A JSON value of the wrong kind where a record needs a particular one (an "id" that is not an
// integer, a "name" that is not a text). Thrown by the records' readers; callers catch it and
// fall back (the repositories read the cache instead).
class JsonTypeError : public std::runtime_error
{
public:
    explicit JsonTypeError(const std::string &message) : std::runtime_error(message) {}
};
