/*
 * Reduces a caught failure to text, then picks the message to show from a caller's table.
 */
#include "core/utils/app_exception.h"

QString failureText(const std::exception &error)
{
    if (const auto *app = dynamic_cast<const AppException *>(&error))
        return app->text();
    return QString::fromUtf8(error.what());
}

QString failureMessage(const QString &failureText, std::initializer_list<FailureRule> rules)
{
    // Rules are tried in order, so a narrower fragment must precede a broader one.
    for (const auto &[fragment, message] : rules) {
        if (failureText.contains(fragment, Qt::CaseInsensitive))
            return message;
    }
    QString bare = failureText;
    return bare.remove(QStringLiteral("Exception: "));
}
