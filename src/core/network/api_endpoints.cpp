/*
 * Builds the back end's addresses as plain strings, each from baseUrl() at the moment of the call.
 * The base is the build-time address unless a process-wide override is set, either directly or
 * from an environment variable that passes the loopback checks. An override therefore has to be in
 * place before addresses are asked for: strings already handed out keep the old base.
 */
#include "core/network/api_endpoints.h"
#include "core/network/local_backend.h"

#include <QHostAddress>
#include <QUrl>

namespace ApiEndpoints {

namespace {

// The one shared override, created on first use. Access has no lock, so it must not be set while
// another thread reads it.
QString &overrideUrl()
{
    static QString url;
    return url;
}

QString api(const QString &path)
{
    // The path comes without a leading slash, since "/api/" already ends in one.
    return baseUrl() + QStringLiteral("/api/") + path;
}

} // namespace

QString baseUrl()
{
    const QString &url = overrideUrl();
    return url.isEmpty() ? QStringLiteral(VORTELAN_API_BASE_URL) : url;
}

void setBaseUrlForTesting(const QString &url)
{
    QString trimmed = url;
    while (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    overrideUrl() = trimmed;
}

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// True only when the override was taken; an unset and a refused value both leave the current base
// as it was.
bool useLocalBackendFromEnvironment()
{
    const QString value = qEnvironmentVariable("VORTELAN_LOCAL_BACKEND_URL");
    if (value.isEmpty())
        return false;
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool local = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/"))
        && !url.hasQuery() && !url.hasFragment() && isLoopbackHost(url.host());
    if (!local) {
        qWarning("VORTELAN_LOCAL_BACKEND_URL ignored: only an http or https address on this machine "
                 "(127.0.0.0/8, ::1, localhost) without a path is taken");
        return false;
    }
    setBaseUrlForTesting(url.toString(QUrl::RemovePath));
    return true;
}

QString login() { return api(QStringLiteral("login")); }
QString logout() { return api(QStringLiteral("logout")); }
QString me() { return api(QStringLiteral("me")); }
QString profileUpdate() { return api(QStringLiteral("profile/update")); }
QString dashboard() { return api(QStringLiteral("dashboard")); }
QString categories() { return api(QStringLiteral("categories")); }
QString customers() { return api(QStringLiteral("customers")); }
QString suppliers() { return api(QStringLiteral("suppliers")); }
QString products() { return api(QStringLiteral("products")); }
QString invoices() { return api(QStringLiteral("invoices")); }
QString expenses() { return api(QStringLiteral("expenses")); }
QString payments() { return api(QStringLiteral("payments")); }
QString trash() { return api(QStringLiteral("trash")); }
QString reportsSales() { return api(QStringLiteral("reports/sales")); }
QString reportsProfitLoss() { return api(QStringLiteral("reports/profit-loss")); }
QString reportsInventory() { return api(QStringLiteral("reports/inventory")); }
QString reportsCustomerDebts() { return api(QStringLiteral("reports/customer-debts")); }
QString reportsSupplierDebts() { return api(QStringLiteral("reports/supplier-debts")); }

QString categoryById(qint64 id) { return categories() + QLatin1Char('/') + QString::number(id); }
QString customerById(qint64 id) { return customers() + QLatin1Char('/') + QString::number(id); }
QString supplierById(qint64 id) { return suppliers() + QLatin1Char('/') + QString::number(id); }
QString productById(qint64 id) { return products() + QLatin1Char('/') + QString::number(id); }
QString invoiceById(qint64 id) { return invoices() + QLatin1Char('/') + QString::number(id); }
// Comes to the same address as invoiceById: for 7, both end in "/api/invoices/7".
QString invoiceDetails(qint64 id) { return baseUrl() + QStringLiteral("/api/invoices/") + QString::number(id); }

// The type is a path segment: encode it so a "/" or "?" in it cannot change the address. A type
// of "." or ".." names no list; the client refuses such an address rather than send it.
QString trashCategory(const QString &type)
{
    // "a/b" becomes "a%2Fb". The encoded bytes are plain ASCII, so reading them as Latin-1 loses
    // nothing.
    return trash() + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(type));
}

QString trashRestore(const QString &type, qint64 id)
{
    return trashCategory(type) + QLatin1Char('/') + QString::number(id) + QStringLiteral("/restore");
}

} // namespace ApiEndpoints
