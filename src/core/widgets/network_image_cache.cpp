/*
 * Fetches pictures over HTTP and hands them out decoded, through one shared object living on the
 * application's thread. load() settles the address, looks in memory, then asks the network
 * manager, which may answer from disk; the reply is checked for size, status, final address and
 * leading bytes before a pool thread decodes it. The result goes back into memory under a key made
 * of address, size and fit. cached() builds the same key, so it finds what load() stored.
 */
#include "core/widgets/network_image_cache.h"

#include "core/network/local_backend.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

#include <memory>

namespace {
QString g_cacheDirectory;
// The application object owns the cache and deletes it; the pointer then turns null by itself, and
// instance() would create a new one for a later application.
QPointer<NetworkImageCache> g_instance;

constexpr qint64 kDiskCacheBytes = 200LL * 1024 * 1024;
constexpr int kMemoryCacheKiB = 96 * 1024;  // decoded pictures kept in memory
constexpr int kLargestKeptKiB = kMemoryCacheKiB / 8;  // a larger decoded picture is not kept
constexpr int kTransferTimeoutMs = 30000;

QString defaultCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images");
}

// Decodes on the thread pool; the reader scales while it decodes, so a large photo never sits in
// memory at full size.
// Only the plugin of `format` reads the bytes: Qt would otherwise ask every plugin in turn.
QFuture<QImage> decodeOffThread(QByteArray bytes, QByteArray format, QSize box, DecodeFit fit)
{
    // QPromise can only be moved; holding it by shared pointer keeps the lambda copyable.
    auto promise = std::make_shared<QPromise<QImage>>();
    QFuture<QImage> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, bytes = std::move(bytes), format, box, fit] {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, format);
        reader.setAutoDetectImageFormat(false);
        reader.setAutoTransform(true);
        QSize original = reader.size();
        // The reader reports and scales the picture as stored, before it is turned. A photo stored
        // as 4000x3000 with a quarter turn is shown as 3000x4000, so the fit is worked out on the
        // swapped size and the answer swapped back for the reader.
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        if (turned)
            original.transpose();
        if (original.isValid() && box.isValid() && !box.isEmpty()) {
            QSize scaled = NetworkImageCache::decodedSize(original, box, fit);
            if (scaled != original)
                reader.setScaledSize(turned ? scaled.transposed() : scaled);
        }
        // A failed read gives a null image, which is still delivered, so the waiting load() always
        // gets a result.
        promise->addResult(reader.read());
        promise->finish();
    });
    return future;
}
} // namespace

NetworkImageCache &NetworkImageCache::instance()
{
    if (!g_instance)
        g_instance = new NetworkImageCache;
    return *g_instance;
}

NetworkImageCache::NetworkImageCache()
    : QObject(QCoreApplication::instance()), m_manager(new QNetworkAccessManager(this)), m_memory(kMemoryCacheKiB)
{
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    configureDiskCache();
}

void NetworkImageCache::configureDiskCache()
{
    // The manager takes the cache over and deletes a replaced one.
    m_disk = new QNetworkDiskCache(m_manager);
    m_disk->setCacheDirectory(cacheDirectory());
    m_disk->setMaximumCacheSize(kDiskCacheBytes);
    m_manager->setCache(m_disk);
}

QString NetworkImageCache::cacheDirectory() const
{
    return g_cacheDirectory.isEmpty() ? defaultCacheDirectory() : g_cacheDirectory;
}

// Works before the first use too: the folder is then only remembered, and read when the instance
// is built. An existing instance gets a new disk cache at once.
void NetworkImageCache::setCacheDirectoryForTesting(const QString &directory)
{
    g_cacheDirectory = directory;
    if (g_instance) {
        g_instance->clearMemoryCache();
        g_instance->configureDiskCache();
    }
}

void NetworkImageCache::clearMemoryCache()
{
    m_memory.clear();
}

bool NetworkImageCache::isFetchable(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Only the scheme is changed: an explicit port stays, so plain http on port 8080 is fetched as
// https on port 8080.
QUrl NetworkImageCache::fetchedUrl(const QUrl &url)
{
    QUrl fetched = url;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") && !ApiEndpoints::isLoopbackHost(url.host()))
        fetched.setScheme(QStringLiteral("https"));
    else
        fetched.setScheme(scheme);
    return fetched;
}

QByteArray NetworkImageCache::pictureFormat(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    // RIFF is a container shared with other formats such as WAV; the name at bytes 8 to 11 tells
    // them apart, after four bytes of length.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return QByteArray();
}

// Takes the larger of the two ratios to cover the box and the smaller to stay within it. For
// 4096x2048 and a box of 512x512 the ratios are 0.125 and 0.25: cover gives 1024x512, within gives
// 512x256. Sides are rounded up and kept at 1 or more, so a very thin picture does not vanish. An
// empty box, or a ratio of 1 or more, returns the original size.
QSize NetworkImageCache::decodedSize(const QSize &original, const QSize &box, DecodeFit fit)
{
    if (!original.isValid() || original.isEmpty() || !box.isValid() || box.isEmpty())
        return original;
    const double across = double(box.width()) / original.width();
    const double down = double(box.height()) / original.height();
    const double scale = fit == DecodeFit::cover ? std::max(across, down) : std::min(across, down);
    if (scale >= 1.0)
        return original;
    return QSize(std::max(1, int(std::ceil(original.width() * scale))),
                 std::max(1, int(std::ceil(original.height() * scale))));
}

// The letter between the sides carries the fit, 200x100 for cover and 200w100 for within, so the
// two decodings of one picture do not replace each other.
QString NetworkImageCache::keyFor(const QUrl &url, const QSize &decodeSize, DecodeFit fit)
{
    return url.toString(QUrl::FullyEncoded) + QLatin1Char(' ') + QString::number(decodeSize.width())
           + (fit == DecodeFit::cover ? QLatin1Char('x') : QLatin1Char('w')) + QString::number(decodeSize.height());
}

QImage NetworkImageCache::cached(const QUrl &url, const QSize &decodeSize, DecodeFit fit) const
{
    const QImage *image = m_memory.object(keyFor(fetchedUrl(url), decodeSize, fit));
    return image ? *image : QImage();
}

// Calls are not merged: two loads of the same key that overlap each make a request. The parameters
// are taken by value because the coroutine outlives the caller's expression.
QCoro::Task<QImage> NetworkImageCache::load(QUrl url, QSize decodeSize, DecodeFit fit)
{
    if (!isFetchable(url))
        co_return QImage();
    url = fetchedUrl(url);
    const QString key = keyFor(url, decodeSize, fit);
    if (const QImage *hit = m_memory.object(key)) {
        const QImage image = *hit;
        co_return image;
    }

    QPointer<NetworkImageCache> self(this);
    QNetworkRequest request(url);
    // A picture's address changes when the picture does: what is on disk is used as it is.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, true);
    request.setTransferTimeout(kTransferTimeoutMs);
    // Counts requests handed to the manager, including those its disk cache answers.
    ++m_networkLoads;
    QNetworkReply *reply = m_manager->get(request);
    QPointer<QNetworkReply> guard(reply);
    // The total is -1 when the server does not announce a length, so the bytes received are
    // checked as well. Aborting sets an error on the reply, and the check after the wait turns
    // that into a null image.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > maximumBytes || total > maximumBytes)
            reply->abort();
    });
    co_await qCoro(reply).waitForFinished();
    // The reply belongs to the manager and dies with the cache, so it may be gone after the wait.
    if (!guard)
        co_return QImage();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // a redirect may not lead to another scheme, nor to plain http beyond this machine
    const bool redirectedAway = !isFetchable(reply->url()) || fetchedUrl(reply->url()) != reply->url();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || redirectedAway)
        co_return QImage();
    QByteArray bytes = reply->readAll();
    if (bytes.isEmpty() || bytes.size() > maximumBytes)
        co_return QImage();
    QByteArray format = pictureFormat(bytes);
    if (format.isEmpty())
        co_return QImage();

    QFuture<QImage> decoding = decodeOffThread(std::move(bytes), std::move(format), decodeSize, fit);
    QImage image = co_await decoding;
    // The cache may have been deleted during the decoding; the picture is still returned then,
    // only not stored. Costs are in KiB: 2000x2000 at 4 bytes a pixel is 15625, above the limit of
    // 12288, so it is not kept.
    if (!image.isNull() && self) {
        // one large picture must not push every other one out: it is shown, but not kept
        const qsizetype costKiB = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
        if (costKiB <= kLargestKeptKiB)
            self->m_memory.insert(key, new QImage(image), int(costKiB));
    }
    co_return image;
}
