#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>
#include <QCoro/QCoroTask>

class QNetworkAccessManager;
class QNetworkDiskCache;

// Pictures from the network, for NetworkImageView. It has a network access manager of its own,
// never the API client's, so the bearer token never reaches a picture's host; the replies are
// kept on disk (a QNetworkDiskCache in the cache folder, "images") and, decoded, in memory.
// Only http and https addresses are fetched, plain http as https (fetchedUrl); anything else
// fails without being read. Only png, jpeg, webp and gif are decoded, told from the bytes
// themselves: no other image plugin is reachable from the network (an svg can draw local files).
// Bytes are decoded off the user-interface thread, already scaled down to the size asked for.
// How a picture is decoded against the size asked for: covering it (the smaller side fills it)
// or within it (the larger side fits). Never enlarged; the aspect ratio kept.
enum class DecodeFit { cover, within };

class NetworkImageCache : public QObject
{
    Q_OBJECT
public:
    static NetworkImageCache &instance();

    // http or https (in any case) with a host.
    static bool isFetchable(const QUrl &url);
    // The address as it is fetched, the one rule for every view: plain http becomes https, the
    // scheme read in any case, except on this machine (127.0.0.0/8, ::1, localhost), where the
    // test back end speaks plain http.
    static QUrl fetchedUrl(const QUrl &url);
    // "png", "jpeg", "webp" or "gif" when the bytes start as that format does; empty otherwise.
    static QByteArray pictureFormat(const QByteArray &bytes);

    // The picture at `url`, decoded at `decodeSize` (device pixels) as `fit` says; an empty size:
    // the picture's own size. A null image when it cannot be fetched or decoded, or when the
    // address is not fetchable.
    QCoro::Task<QImage> load(QUrl url, QSize decodeSize, DecodeFit fit = DecodeFit::cover);
    // The decoded picture when it is in memory already; a null image otherwise. A decoded picture
    // of more than 12 MiB (an eighth of the 96 MiB kept) is never kept in memory.
    QImage cached(const QUrl &url, const QSize &decodeSize, DecodeFit fit = DecodeFit::cover) const;

    // The size to decode a picture of `original` size at so that it covers, or fits within, `box`.
    static QSize decodedSize(const QSize &original, const QSize &box, DecodeFit fit);

    // The largest reply accepted (bytes); larger ones fail.
    static constexpr qint64 maximumBytes = 20 * 1024 * 1024;

    QNetworkAccessManager *networkAccessManager() const { return m_manager; }
    QString cacheDirectory() const;

    // Tests: the disk cache's folder ("" restores the default; drops what is cached), and
    // forgetting the decoded pictures, so the next load comes from the disk cache.
    static void setCacheDirectoryForTesting(const QString &directory);
    void clearMemoryCache();
    // Counts of loads that went to the network manager, and of decodes (tests and benches).
    int networkLoadCount() const { return m_networkLoads; }

private:
    NetworkImageCache();
    void configureDiskCache();
    static QString keyFor(const QUrl &url, const QSize &decodeSize, DecodeFit fit);

    QNetworkAccessManager *m_manager;
    QNetworkDiskCache *m_disk = nullptr;
    QCache<QString, QImage> m_memory;
    int m_networkLoads = 0;
};
