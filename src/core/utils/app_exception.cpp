#include "core/utils/app_exception.h"

QString failureText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->text();
    return QString::fromUtf8(error.what());
}
