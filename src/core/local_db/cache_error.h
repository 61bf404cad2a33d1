#pragma once

#include "core/utils/app_exception.h"

#include <string>

// A failure of the local cache (the file cannot be opened, a statement fails, a row cannot be
// read back). Its message is the user's text; detail() is the technical cause, for a debug line.
class CacheError : public AppException
{
public:
    explicit CacheError(std::string detail)
        : AppException(QStringLiteral("تعذر الوصول إلى البيانات المحفوظة على الجهاز.")),
          m_detail(std::move(detail))
    {}

    const std::string &detail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};
