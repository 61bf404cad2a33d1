/*
 * Loads the document fonts and turns stored settings, amounts, dates and save failures into
 * display text. The functions keep no state of their own: the shop name comes from the cache at
 * each call and the date from the system clock. Amounts go through cents wherever they fit, so
 * both money functions print alike.
 */
#include "core/pdf/pdf_shared.h"

#include "core/utils/cache_helper.h"
#include "core/utils/json_text.h"
#include "core/utils/money.h"
#include "kit/pdf/pdf_error.h"

#include <QDate>

// The fonts are compiled into a static library: their resource is registered by hand (outside
// any namespace, as the macro requires).
static void initPdfFontResources() { Q_INIT_RESOURCE(fonts); }

namespace PdfShared {

namespace {

// An asset path ("assets/fonts/x.ttf") as the resource that bundles it (":/fonts/x.ttf").
QString resourceFor(const char *asset)
{
    // Cuts as many characters as "assets" has without checking them, so the path has to begin with
    // that word.
    QString path = QString::fromLatin1(asset);
    path.remove(0, int(qstrlen("assets")));
    return QLatin1Char(':') + path;
}

} // namespace

pdf::PdfTheme cairoTheme()
{
    // Must run before the paths are opened: until the resource is registered, the ":/fonts" files
    // do not exist for the program.
    initPdfFontResources();
    return pdf::PdfTheme::fromFontFiles(resourceFor(regularFontAsset), resourceFor(boldFontAsset));
}

QString shopName()
{
    // The placeholder is used only when nothing is stored; a stored value is returned in its text
    // form, even if that is empty.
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
    // "2024-05-01T10:20:00" becomes "2024-05-01"; text without a "T" is returned whole, with no
    // check that it is a date.
    const qsizetype t = date.indexOf(QLatin1Char('T'));
    return t < 0 ? date : date.left(t);
}

QString today()
{
    // Local date as year-month-day, for example 2024-05-01.
    return QDate::currentDate().toString(Qt::ISODate);
}

// Gives an empty text when there is no failure or when it is not a SaveError, so callers can tell
// that there is no reason to show.
QString saveFailureReason(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    // a path or a system message reads in its own direction inside the Arabic sentence
    const auto isolated = [](const QString &text) { return QChar(0x2068) + text + QChar(0x2069); };
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again here and sorted by
        // the catch clauses; nothing escapes, as the last clause catches the rest.
        std::rethrow_exception(failure);
    } catch (const pdf::SaveError &e) {
        switch (e.kind()) {
        case pdf::SaveError::Kind::noFolder:
            return QStringLiteral("لا يوجد مجلد لسطح المكتب في هذا الحساب");
        case pdf::SaveError::Kind::noName:
            return QStringLiteral("لا اسم للملف");
        case pdf::SaveError::Kind::folderNotMade:
            return QStringLiteral("تعذّر إنشاء مجلد سطح المكتب ") + isolated(e.path());
        case pdf::SaveError::Kind::folderNotWritable:
            return QStringLiteral("لا يُسمح بالكتابة في المجلد ") + isolated(e.path());
        case pdf::SaveError::Kind::nameTaken:
            return QStringLiteral("يوجد مجلد بالاسم نفسه في مكان الملف ") + isolated(e.path());
        case pdf::SaveError::Kind::writeFailed:
            return QStringLiteral("تعذّرت كتابة الملف ") + isolated(e.path())
                   + (e.systemMessage().isEmpty() ? QString() : QStringLiteral(" (") + isolated(e.systemMessage()) + QLatin1Char(')'));
        }
    } catch (...) {
    }
    return {};
}

QString withSaveFailureReason(const QString &notice, const std::exception_ptr &failure)
{
    const QString reason = saveFailureReason(failure);
    // Without a known reason the notice stays as it is, with no dangling colon.
    return reason.isEmpty() ? notice : notice + QStringLiteral(": ") + reason;
}

} // namespace PdfShared
