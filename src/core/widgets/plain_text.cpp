#include "core/widgets/plain_text.h"

#include <QTextDocument>

QString plainToolTip(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Escaped and wrapped in a paragraph: rich text whose only content is the literal text.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString literalButtonText(const QString &text)
{
    QString doubled = text;
    doubled.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return doubled;
}
