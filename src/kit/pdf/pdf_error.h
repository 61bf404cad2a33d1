#pragma once

#include <stdexcept>
#include <string>

namespace pdf {

// A document that cannot be built, laid out, printed or written: a font that cannot be read, a
// block taller than a page, a folder or file that cannot be written.
class PdfError : public std::runtime_error
{
public:
    explicit PdfError(const std::string &message) : std::runtime_error(message) {}
};

} // namespace pdf
