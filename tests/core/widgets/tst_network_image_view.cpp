#include "core/widgets/network_image_cache.h"
#include "core/widgets/network_image_view.h"
#include "features/products/presentation/widgets/product_card.h"
#include "features/products/presentation/widgets/product_side_panel.h"
#include "support/backend_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(DecodeFit)

namespace {
QByteArray pngOf(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

class TestNetworkImageView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void onlyHttpAndHttpsAreFetched_data();
    void onlyHttpAndHttpsAreFetched();
    void emptyAddressShowsThePlaceholder();
    void loadsOnceThenFromTheDiskCache();
    void decodesAtTheSizeAsked_data();
    void decodesAtTheSizeAsked();
    void failuresShowTheErrorIcon_data();
    void failuresShowTheErrorIcon();
    void aProductPictureIsNeverFetchedOverPlainHttp();
    void anOversizedPictureStaysOutOfTheMemoryCache();
    void theProductsSidePanelDecodesAtItsBox();
    void aNewAddressWinsOverASlowOldOne();
    void sendsNoBearerToken();

private:
    std::unique_ptr<QTemporaryDir> m_cacheDir;
};

void TestNetworkImageView::init()
{
    m_cacheDir = std::make_unique<QTemporaryDir>();
    NetworkImageCache::setCacheDirectoryForTesting(m_cacheDir->path());
}

void TestNetworkImageView::cleanup()
{
    NetworkImageCache::setCacheDirectoryForTesting(QString());
    m_cacheDir.reset();
}

void TestNetworkImageView::onlyHttpAndHttpsAreFetched_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file url") << QStringLiteral("file://%1");
    QTest::newRow("bare path") << QStringLiteral("%1");
    QTest::newRow("qrc") << QStringLiteral("qrc:/fonts/Cairo-Regular.ttf");
    QTest::newRow("data url") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/picture.png");
    QTest::newRow("no host") << QStringLiteral("http:///picture.png");
}

void TestNetworkImageView::onlyHttpAndHttpsAreFetched()
{
    QFETCH(QString, address);
    // a real picture on disk: it must not be read
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("local.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(pngOf({10, 10}, Qt::red));
    out.close();
    if (address.contains(QLatin1String("%1")))
        address = address.arg(file);

    const int loads = NetworkImageCache::instance().networkLoadCount();
    NetworkImageView view;
    view.resize(60, 60);
    view.setSource(address, {60, 60});
    QCOMPARE(view.status(), NetworkImageView::Status::failed);
    QTest::qWait(20);
    QCOMPARE(view.status(), NetworkImageView::Status::failed);
    QVERIFY(view.image().isNull());
    QCOMPARE(NetworkImageCache::instance().networkLoadCount(), loads);
}

void TestNetworkImageView::emptyAddressShowsThePlaceholder()
{
    const int loads = NetworkImageCache::instance().networkLoadCount();
    NetworkImageView view;
    view.setSource(QString());
    QCOMPARE(view.status(), NetworkImageView::Status::placeholder);
    QCOMPARE(NetworkImageCache::instance().networkLoadCount(), loads);
}

void TestNetworkImageView::loadsOnceThenFromTheDiskCache()
{
    BackendFixture backend;
    const QString address = backend->storeFile(QStringLiteral("products"), QStringLiteral("a.png"),
                                               pngOf({200, 100}, Qt::blue), "image/png");
    const QString path = QUrl(address).path();
    {
        NetworkImageView view;
        view.setSource(address, {120, 120});
        QCOMPARE(view.status(), NetworkImageView::Status::loading);
        QTRY_COMPARE(view.status(), NetworkImageView::Status::loaded);
        QCOMPARE(view.image().pixelColor(5, 5), QColor(Qt::blue));
    }
    QCOMPARE(backend->requestCount(path), 1);
    // decoded pictures forgotten: the next view reads the reply from the disk cache
    NetworkImageCache::instance().clearMemoryCache();
    NetworkImageView again;
    again.setSource(address, {120, 120});
    QTRY_COMPARE(again.status(), NetworkImageView::Status::loaded);
    QCOMPARE(backend->requestCount(path), 1);
    // and in memory it shows at once
    NetworkImageView third;
    third.setSource(address, {120, 120});
    QCOMPARE(third.status(), NetworkImageView::Status::loaded);
}

void TestNetworkImageView::decodesAtTheSizeAsked_data()
{
    QTest::addColumn<QSize>("original");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<DecodeFit>("fit");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("wide, covers 120 x 120") << QSize(800, 400) << QSize(120, 120) << DecodeFit::cover << QSize(240, 120);
    QTest::newRow("tall, covers 300 x 300") << QSize(600, 1200) << QSize(300, 300) << DecodeFit::cover << QSize(300, 600);
    QTest::newRow("wide, within 200 x 200") << QSize(800, 400) << QSize(200, 200) << DecodeFit::within << QSize(200, 100);
    QTest::newRow("smaller than the box is not enlarged") << QSize(50, 40) << QSize(120, 120) << DecodeFit::cover
                                                          << QSize(50, 40);
    QTest::newRow("no size: its own") << QSize(640, 480) << QSize() << DecodeFit::cover << QSize(640, 480);
}

void TestNetworkImageView::decodesAtTheSizeAsked()
{
    QFETCH(QSize, original);
    QFETCH(QSize, box);
    QFETCH(DecodeFit, fit);
    QFETCH(QSize, decoded);
    BackendFixture backend;
    const QString address = backend->storeFile(QStringLiteral("products"), QStringLiteral("p.png"),
                                               pngOf(original, Qt::green), "image/png");
    NetworkImageView view;
    view.setSource(address, box, fit);
    QTRY_COMPARE(view.status(), NetworkImageView::Status::loaded);
    QCOMPARE(view.image().size(), decoded);
}

void TestNetworkImageView::failuresShowTheErrorIcon_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("not found") << 404 << QByteArray("{}");
    QTest::newRow("server error") << 500 << QByteArray("boom");
    QTest::newRow("not a picture") << 200 << QByteArray("<html>hello</html>");
    QTest::newRow("empty") << 200 << QByteArray();
}

void TestNetworkImageView::failuresShowTheErrorIcon()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    BackendFixture backend;
    Fault fault;
    fault.status = status;
    fault.body = body;
    fault.contentType = "image/png";
    backend->script("GET", QStringLiteral("/storage/products/x.png"), fault);
    NetworkImageView view;
    view.setSource(backend.url(QStringLiteral("/storage/products/x.png")), {120, 120});
    QTRY_COMPARE(view.status(), NetworkImageView::Status::failed);
}

void TestNetworkImageView::aProductPictureIsNeverFetchedOverPlainHttp()
{
    BackendFixture backend;
    const QString address = backend->storeFile(QStringLiteral("products"), QStringLiteral("f.png"),
                                               pngOf({30, 30}, Qt::red), "image/png");
    const QString path = QUrl(address).path();
    // the back end speaks plain http, so the https address the catalog asks for fails: the
    // failure icon shows, and the picture is not fetched again over plain http
    NetworkImageView card;
    ProductCard::showThumbnail(&card, {{"image", address.toStdString()}}, {60, 60});
    QTRY_COMPARE_WITH_TIMEOUT(card.status(), NetworkImageView::Status::failed, 15000);
    QVERIFY(card.address().startsWith(QLatin1String("https://")));
    ProductSidePanel panel;
    panel.setProduct(ProductRef(nlohmann::json{{"id", 1}, {"name", "x"}, {"image", address.toStdString()}}));
    QTRY_COMPARE_WITH_TIMEOUT(panel.image()->status(), NetworkImageView::Status::failed, 15000);
    QTest::qWait(0);
    QVERIFY(!backend->lastRequestTo(path));
}

void TestNetworkImageView::anOversizedPictureStaysOutOfTheMemoryCache()
{
    BackendFixture backend;
    const QString small = backend->storeFile(QStringLiteral("products"), QStringLiteral("small.png"),
                                             pngOf({40, 40}, Qt::blue), "image/png");
    // 3000 x 2200 decodes to 26 MB: shown, but kept in memory it would push out every other picture
    const QString large = backend->storeFile(QStringLiteral("products"), QStringLiteral("large.png"),
                                             pngOf({3000, 2200}, Qt::green), "image/png");
    NetworkImageView first;
    first.setSource(small, {40, 40});
    QTRY_COMPARE(first.status(), NetworkImageView::Status::loaded);
    NetworkImageView second;
    second.setSource(large);
    QTRY_COMPARE_WITH_TIMEOUT(second.status(), NetworkImageView::Status::loaded, 30000);
    QCOMPARE(second.image().size(), QSize(3000, 2200));
    QVERIFY(NetworkImageCache::instance().cached(QUrl(large), QSize()).isNull());
    QVERIFY(!NetworkImageCache::instance().cached(QUrl(small), QSize(40, 40)).isNull());
}

void TestNetworkImageView::theProductsSidePanelDecodesAtItsBox()
{
    // a 6000 x 5000 photo would cost 120 MB decoded at its own size for a box of 380 x 200
    ProductSidePanel panel;
    panel.setProduct(ProductRef(nlohmann::json{{"id", 1}, {"image", "https://127.0.0.1:9/p.png"}}));
    const QSize asked = panel.image()->decodeSize();
    QVERIFY(!asked.isEmpty());
    QVERIFY2(asked.width() <= 380, qPrintable(QString::number(asked.width())));
    QCOMPARE(asked, panel.imageBoxSize());
}

void TestNetworkImageView::aNewAddressWinsOverASlowOldOne()
{
    BackendFixture backend;
    const QString slow = backend->storeFile(QStringLiteral("products"), QStringLiteral("slow.png"),
                                            pngOf({20, 20}, Qt::red), "image/png");
    const QString fast = backend->storeFile(QStringLiteral("products"), QStringLiteral("fast.png"),
                                            pngOf({20, 20}, Qt::green), "image/png");
    Fault delay;
    delay.delayMs = 300;
    backend->script("GET", QUrl(slow).path(), delay);
    NetworkImageView view;
    view.setSource(slow, {20, 20});
    view.setSource(fast, {20, 20});
    QTRY_COMPARE(view.status(), NetworkImageView::Status::loaded);
    QCOMPARE(view.image().pixelColor(1, 1), QColor(Qt::green));
    // the slow answer arrives (it lands in the cache) and is not shown
    QTRY_VERIFY_WITH_TIMEOUT(!NetworkImageCache::instance().cached(QUrl(slow), QSize(20, 20)).isNull(), 10000);
    QTest::qWait(0);
    QCOMPARE(view.image().pixelColor(1, 1), QColor(Qt::green));
    QCOMPARE(view.address(), fast);
}

void TestNetworkImageView::sendsNoBearerToken()
{
    BackendFixture backend;
    const QString address = backend->storeFile(QStringLiteral("products"), QStringLiteral("t.png"),
                                               pngOf({20, 20}, Qt::red), "image/png");
    NetworkImageView view;
    view.setSource(address, {20, 20});
    QTRY_COMPARE(view.status(), NetworkImageView::Status::loaded);
    const auto request = backend->lastRequestTo(QUrl(address).path());
    QVERIFY(request);
    QVERIFY(!request->header("Authorization"));
}

QTEST_MAIN(TestNetworkImageView)
#include "tst_network_image_view.moc"
