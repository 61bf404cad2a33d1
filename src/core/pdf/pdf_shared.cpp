#include "core/pdf/pdf_shared.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"

#include <QDate>

// The fonts are compiled into a static library: their resource is registered by hand (outside
// any namespace, as the macro requires).
static void initPdfFontResources() { Q_INIT_RESOURCE(fonts); }

namespace PdfShared {

namespace {

// An asset path ("assets/fonts/x.ttf") as the resource that bundles it (":/fonts/x.ttf").
QString resourceFor(const char *asset)
{
    QString path = QString::fromLatin1(asset);
    path.remove(0, int(qstrlen("assets")));
    return QLatin1Char(':') + path;
}

} // namespace

pdf::PdfTheme cairoTheme()
{
    initPdfFontResources();
    return pdf::PdfTheme::fromFontFiles(resourceFor(regularFontAsset), resourceFor(boldFontAsset));
}

QString shopName()
{
    if (const std::optional<nlohmann::json> stored = CacheHelper::getData(QStringLiteral("shop_name")))
        return jsonTextForm(*stored);
    return QStringLiteral("اسم المحل التجاري");
}

QString moneyFromCents(qint64 cents)
{
    return QStringLiteral("$ ") + centsText(cents);
}

QString money(double dollars)
{
    if (const std::optional<qint64> cents = toCents(dollars))
        return moneyFromCents(*cents);
    return QStringLiteral("$ ") + QString::number(dollars, 'f', 2);  // beyond what cents hold
}

QString dateOnly(const QString &date)
{
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

QString today()
{
    return QDate::currentDate().toString(Qt::ISODate);
}

} // namespace PdfShared
