/*
 * Loads pictures through the shared image cache into single views and into the product widgets
 * built on them, and checks which addresses are asked for, which bytes are decoded, at what size,
 * and what is kept. A test stores or scripts a reply on a local back end, gives a view the
 * address, then spins the event loop until the view reports loaded or failed. The cache is one
 * instance for the whole process, so its disk directory is swapped around each test and its load
 * counter is compared with an earlier reading. The back end's request count tells a network load
 * from a cached one.
 */
#include "core/widgets/network_image_cache.h"
#include "core/widgets/network_image_view.h"
#include "features/products/presentation/views/product_details_view.h"
#include "features/products/presentation/widgets/product_card.h"
#include "features/products/presentation/widgets/product_picture_area.h"
#include "features/products/presentation/widgets/product_side_panel.h"
#include "support/backend_fixture.h"
#include "support/catalog_screen_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QImageReader>
#include <QtTest>

// Lets a test data column carry the enum, so that QFETCH can read it back with its type.
Q_DECLARE_METATYPE(DecodeFit)

namespace {
// Encodes in memory, so the bytes can be given to the back end as a reply body without a file. The
// format name picks the Qt image plugin that writes them.
QByteArray encoded(QSize size, QColor color, const char *format)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pngOf(QSize size, QColor color)
{
    return encoded(size, color, "PNG");
}

// A 1 x 1 GIF of one red pixel.
const QByteArray kRedGif = QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                                      35);

// The views that show a product's picture, each given the address of one.
enum class PictureView { card, sidePanel, details, formArea };

// Every address the picture cache's own network manager asked for, as it finished.
class FetchLog : public QObject
{
public:
    // Listens to the cache's own network manager, which sees the address after any rewriting by
    // the cache. The log is the connection's context object, so the connection ends with it and
    // the lambda cannot write to a destroyed list.
    FetchLog()
    {
        connect(NetworkImageCache::instance().networkAccessManager(), &QNetworkAccessManager::finished, this,
                [this](QNetworkReply *reply) { urls.append(reply->request().url()); });
    }
    QList<QUrl> urls;
};
} // namespace

// Placed outside the unnamed namespace because the macro specialises a template of the global
// namespace.
Q_DECLARE_METATYPE(PictureView)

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
    void theFetchedAddress_data();
    void theFetchedAddress();
    void everyProductViewFetchesPlainHttpAsHttps_data();
    void everyProductViewFetchesPlainHttpAsHttps();
    void plainHttpStaysOnThisMachine();
    void onlyPictureFormatsAreDecoded_data();
    void onlyPictureFormatsAreDecoded();
    void aProductPictureInSvgShowsTheUnavailableIcon();
    void aProductPictureInWebpIsShown();
    void anOversizedPictureStaysOutOfTheMemoryCache();
    void theProductsSidePanelDecodesAtItsBox();
    void aNewAddressWinsOverASlowOldOne();
    void sendsNoBearerToken();

private:
    std::unique_ptr<QTemporaryDir> m_cacheDir;
};

// Runs before each data row too. A fresh directory means that no reply stored on disk by an
// earlier test can stand in for a request that this one counts.
void TestNetworkImageView::init()
{
    m_cacheDir = std::make_unique<QTemporaryDir>();
    NetworkImageCache::setCacheDirectoryForTesting(m_cacheDir->path());
}

// The cache is turned away from the directory first and the directory is deleted second; in the
// other order the cache would for a moment point at a path that is gone.
void TestNetworkImageView::cleanup()
{
    NetworkImageCache::setCacheDirectoryForTesting(QString());
    m_cacheDir.reset();
}

void TestNetworkImageView::onlyHttpAndHttpsAreFetched_data()
{
    QTest::addColumn<QString>("address");
    // The marker is replaced by the path of a real picture once the test has written it. The first
    // two rows thus name a file that could be shown if it were read, which makes a failed status
    // meaningful.
    QTest::newRow("file url") << QStringLiteral("file://%1");
    QTest::newRow("bare path") << QStringLiteral("%1");
    QTest::newRow("qrc") << QStringLiteral("qrc:/fonts/Cairo-Regular.ttf");
    QTest::newRow("data url") << QStringLiteral("data:image/png;base64,iVBORw0KGgo=");
    QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/picture.png");
    // The scheme is allowed here, but there is no host to ask, so a check of the scheme alone
    // would let this address through.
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
    // Rows without the marker are left alone, since arg() has nothing to replace in them and would
    // print a warning.
    if (address.contains(QLatin1String("%1")))
        address = address.arg(file);

    // The counter belongs to the shared cache and may already stand above zero, so the test
    // compares it with this reading.
    const int loads = NetworkImageCache::instance().networkLoadCount();
    NetworkImageView view;
    view.resize(60, 60);
    view.setSource(address, {60, 60});
    // Checked before the event loop has run: a refused address fails inside setSource() itself.
    // The second look after 20 ms shows that no late answer changes the status, and the unchanged
    // counter that no load was started.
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
    // No address is a state of its own, distinct from failed: a product without a picture is not
    // an error. It is reached without waiting and without a load.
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
        // The reply cannot arrive before the event loop runs, so the view must still be loading
        // here.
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
    // No wait on purpose: a picture held in memory has to be set within setSource(), without
    // passing through the loading state.
    QCOMPARE(third.status(), NetworkImageView::Status::loaded);
}

void TestNetworkImageView::decodesAtTheSizeAsked_data()
{
    QTest::addColumn<QSize>("original");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<DecodeFit>("fit");
    QTest::addColumn<QSize>("decoded");
    // Covering takes the larger of the two ratios: 120/800 is 0.15 and 120/400 is 0.3, so 800 x
    // 400 becomes 240 x 120 and both sides fill the box. Fitting within takes the smaller: 200/800
    // is 0.25 against 0.5, which gives 200 x 100. A ratio above 1 is not applied, so the small
    // picture keeps its size.
    QTest::newRow("wide, covers 120 x 120") << QSize(800, 400) << QSize(120, 120) << DecodeFit::cover << QSize(240, 120);
    QTest::newRow("tall, covers 300 x 300") << QSize(600, 1200) << QSize(300, 300) << DecodeFit::cover << QSize(300, 600);
    QTest::newRow("wide, within 200 x 200") << QSize(800, 400) << QSize(200, 200) << DecodeFit::within << QSize(200, 100);
    QTest::newRow("smaller than the box is not enlarged") << QSize(50, 40) << QSize(120, 120) << DecodeFit::cover
                                                          << QSize(50, 40);
    // A default QSize is invalid, which stands for no box at all, and the picture is decoded at
    // its full size.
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
    // The request succeeds and the header claims a png, so this row and the empty one fail in
    // decoding, not in the transfer.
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
    // The same picture type is sent in every row, so a failure comes from the status or the bytes
    // and not from the declared type.
    fault.contentType = "image/png";
    backend->script("GET", QStringLiteral("/storage/products/x.png"), fault);
    NetworkImageView view;
    view.setSource(backend.url(QStringLiteral("/storage/products/x.png")), {120, 120});
    QTRY_COMPARE(view.status(), NetworkImageView::Status::failed);
}

void TestNetworkImageView::theFetchedAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("fetched");
    QTest::newRow("http becomes https") << "http://img.example/a.png" << "https://img.example/a.png";
    // (a test of the card's own upgrade pinned "capitals stay" here, the fault itself)
    QTest::newRow("capitals become https too") << "HTTP://img.example/a.png" << "https://img.example/a.png";
    // Just the scheme changes; the path and the query must come through untouched.
    QTest::newRow("mixed case") << "hTtP://img.example/a.png?v=2" << "https://img.example/a.png?v=2";
    QTest::newRow("https stays") << "https://img.example/a.png" << "https://img.example/a.png";
    // QUrl lowers the case of scheme and host when it parses, which is why the expected text has a
    // small img while the path is kept as written.
    QTest::newRow("https in capitals") << "HTTPS://IMG.example/a.png" << "https://img.example/a.png";
    QTest::newRow("this machine keeps http") << "http://127.0.0.1:8804/a.png" << "http://127.0.0.1:8804/a.png";
    QTest::newRow("all of 127/8") << "HTTP://127.9.8.7/a.png" << "http://127.9.8.7/a.png";
    QTest::newRow("localhost") << "http://LOCALHOST:9/a.png" << "http://localhost:9/a.png";
    QTest::newRow("ipv6 loopback") << "http://[::1]:9/a.png" << "http://[::1]:9/a.png";
    // Guards against matching loopback by prefix: this is an ordinary host name that begins with
    // the digits of a loopback address, so it has to be upgraded.
    QTest::newRow("a name that only starts like it") << "http://127.0.0.1.example/a.png" << "https://127.0.0.1.example/a.png";
}

void TestNetworkImageView::theFetchedAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, fetched);
    // The raw address must be accepted before it is rewritten, capitals included; the rewriting is
    // then checked as a pure function, with no network involved.
    QVERIFY(NetworkImageCache::isFetchable(QUrl(address)));
    QCOMPARE(NetworkImageCache::fetchedUrl(QUrl(address)).toString(), fetched);
}

void TestNetworkImageView::everyProductViewFetchesPlainHttpAsHttps_data()
{
    QTest::addColumn<PictureView>("view");
    QTest::addColumn<QString>("address");
    const QList<QPair<const char *, PictureView>> views{{"card", PictureView::card},
                                                        {"side panel", PictureView::sidePanel},
                                                        {"details", PictureView::details},
                                                        {"form", PictureView::formArea}};
    for (const auto &[name, view] : views) {
        // The view's name becomes part of the path, and the capitals rows get a suffix of their
        // own. The eight rows therefore ask for eight different paths, and one row's request
        // cannot be mistaken for another's.
        const QString file = QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('-'));
        QTest::newRow(qPrintable(QStringLiteral("%1, http").arg(QLatin1String(name))))
            << view << QStringLiteral("http://img.invalid/%1.png").arg(file);
        QTest::newRow(qPrintable(QStringLiteral("%1, HTTP").arg(QLatin1String(name))))
            << view << QStringLiteral("HTTP://img.invalid/%1-capitals.png").arg(file);
    }
}

// The host (".invalid" never resolves) cannot be reached at all: what counts is the address asked
// for, and the failure icon.
void TestNetworkImageView::everyProductViewFetchesPlainHttpAsHttps()
{
    QFETCH(PictureView, view);
    QFETCH(QString, address);
    // Requests are matched by path because the scheme is the very part expected to change between
    // the given address and the fetched one.
    const QString path = QUrl(address).path();
    // Made before the view so that it is already listening when the first request finishes.
    FetchLog log;
    const nlohmann::json product{{"id", 1}, {"name", "x"}, {"image", address.toStdString()}};
    NetworkImageView *shown = nullptr;
    // Two owners for two ways of building: the card image, side panel and form area have no parent
    // and are deleted here, while the details view is shown through a screen fixture that has to
    // stay alive as long as the view is used.
    std::unique_ptr<QWidget> owner;
    std::unique_ptr<CatalogScreenFixture> screen;
    switch (view) {
    case PictureView::card: {
        auto *image = new NetworkImageView;
        owner.reset(image);
        ProductCard::showThumbnail(image, product, {60, 60});
        shown = image;
        break;
    }
    case PictureView::sidePanel: {
        auto *panel = new ProductSidePanel;
        owner.reset(panel);
        panel->setProduct(ProductRef(product));
        shown = panel->image();
        break;
    }
    case PictureView::details: {
        screen = std::make_unique<CatalogScreenFixture>(QSize(1000, 700));
        auto *details = screen->show(new ProductDetailsView(ProductRef(product), false));
        shown = details->findChild<NetworkImageView *>(QStringLiteral("product_details_image"));
        break;
    }
    case PictureView::formArea: {
        auto *area = new ProductPictureArea;
        owner.reset(area);
        area->showAddress(address);
        shown = area->image();
        break;
    }
    }
    QVERIFY(shown);
    // The failure comes from the host lookup, whose duration depends on the machine's resolver,
    // hence 20 seconds instead of the default wait.
    QTRY_COMPARE_WITH_TIMEOUT(shown->status(), NetworkImageView::Status::failed, 20000);
    bool asked = false;
    for (const QUrl &url : log.urls) {
        // The log records whatever the shared cache fetches, so requests for other pictures are
        // passed over.
        if (url.path() != path)
            continue;
        asked = true;
        QCOMPARE(url.scheme(), QStringLiteral("https"));
    }
    // Without this check an empty log would pass, since the loop above would have nothing to
    // compare.
    QVERIFY2(asked, qPrintable(path));
}

// The test back end speaks plain http on this machine: its pictures load, in any case.
void TestNetworkImageView::plainHttpStaysOnThisMachine()
{
    BackendFixture backend;
    const QString address = backend->storeFile(QStringLiteral("products"), QStringLiteral("here.png"),
                                               pngOf({30, 30}, Qt::red), "image/png");
    QVERIFY(address.startsWith(QLatin1String("http://127.")));
    ProductPictureArea area;
    area.showAddress(QStringLiteral("HTTP") + address.mid(4));
    QTRY_COMPARE(area.image()->status(), NetworkImageView::Status::loaded);
    QCOMPARE(area.image()->image().pixelColor(3, 3), QColor(Qt::red));
    // One request, answered by a server that speaks plain http: the address was not first tried as
    // https and then again.
    QCOMPARE(backend->requestCount(QUrl(address).path()), 1);
}

void TestNetworkImageView::onlyPictureFormatsAreDecoded_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<bool>("shown");
    QTest::newRow("png") << pngOf({8, 8}, Qt::blue) << QByteArray("image/png") << true;
    QTest::newRow("jpeg") << encoded({8, 8}, Qt::blue, "JPEG") << QByteArray("image/jpeg") << true;
    QTest::newRow("gif") << kRedGif << QByteArray("image/gif") << true;
    QTest::newRow("webp") << encoded({8, 8}, Qt::blue, "WEBP") << QByteArray("image/webp") << true;
    // In this row and the next the declared type contradicts the bytes, and both pictures must be
    // shown; a decoder that trusted the header would fail on at least one.
    QTest::newRow("webp sent as png: the bytes decide") << encoded({8, 8}, Qt::blue, "WEBP") << QByteArray("image/png") << true;
    QTest::newRow("png sent as svg: the bytes decide") << pngOf({8, 8}, Qt::blue) << QByteArray("image/svg+xml") << true;
    // an svg draws what it names, local files too (the file is filled in by the test)
    QTest::newRow("svg drawing a local file")
        << QByteArray(R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                      R"(width="8" height="8"><image xlink:href="LOCAL" width="8" height="8"/></svg>)")
        << QByteArray("image/svg+xml") << false;
    // Starts with an XML declaration and carries a png type, so neither the first tag nor the
    // header gives the drawing away.
    QTest::newRow("svg sent as png")
        << QByteArray(R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                      R"(<rect width="8" height="8" fill="blue"/></svg>)")
        << QByteArray("image/png") << false;
    QTest::newRow("bmp") << encoded({8, 8}, Qt::blue, "BMP") << QByteArray("image/bmp") << false;
    QTest::newRow("ico") << encoded({8, 8}, Qt::blue, "ICO") << QByteArray("image/x-icon") << false;
    QTest::newRow("xpm") << encoded({8, 8}, Qt::blue, "XPM") << QByteArray("image/x-xpixmap") << false;
    // The signature alone identifies the format as png, so this passes the choice of format and
    // must fail in the decoding itself.
    QTest::newRow("png's signature, then nothing") << QByteArray("\x89PNG\r\n\x1a\n", 8) << QByteArray("image/png") << false;
}

void TestNetworkImageView::onlyPictureFormatsAreDecoded()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("local.png"));
    QFile file(local);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(pngOf({8, 8}, Qt::red));
    file.close();
    // Puts the path of the red picture into the svg that refers to a local file; bodies without
    // the marker stay as they are. It has to come before the hash below, which is taken from the
    // final bytes.
    body.replace("LOCAL", local.toUtf8());

    BackendFixture backend;
    Fault fault = Fault::reply(body);
    fault.contentType = contentType;
    // The path is derived from the body, so rows with different bytes ask for different addresses.
    const QString path = QStringLiteral("/storage/products/%1.img").arg(QString::number(qHash(body)));
    backend->script("GET", path, fault);
    NetworkImageView view;
    view.setSource(backend.url(path), {8, 8});
    const NetworkImageView::Status expected = shown ? NetworkImageView::Status::loaded : NetworkImageView::Status::failed;
    QTRY_COMPARE(view.status(), expected);
    // A refused picture must leave the image null as well as the status failed, so nothing half
    // decoded remains to be painted.
    QCOMPARE(view.image().isNull(), !shown);
    // Rejected or shown, the reply is fetched once: a picture that cannot be decoded is not asked
    // for again.
    QCOMPARE(backend->requestCount(path), 1);
}

// The road a user meets: a product whose picture the host serves as an svg shows the unavailable
// icon in the side panel, the card and the details.
void TestNetworkImageView::aProductPictureInSvgShowsTheUnavailableIcon()
{
    // Declared first and so destroyed last: its back end keeps answering while the card and the
    // panel below still exist.
    CatalogScreenFixture screen(QSize(1000, 700));
    const QString address = screen.backend().storeFile(
        QStringLiteral("products"), QStringLiteral("drawing.svg"),
        R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40"><rect width="40" height="40" fill="red"/></svg>)",
        "image/svg+xml");
    const nlohmann::json product{{"id", 1}, {"name", "x"}, {"image", address.toStdString()}};
    NetworkImageView card;
    ProductCard::showThumbnail(&card, product, {60, 60});
    ProductSidePanel panel;
    panel.setProduct(ProductRef(product));
    auto *details = screen.show(new ProductDetailsView(ProductRef(product), false));
    auto *image = details->findChild<NetworkImageView *>(QStringLiteral("product_details_image"));
    QVERIFY(image);
    // The three views ask for the same address in different ways, and the image is checked along
    // with the status because the icon should be there in place of a picture, not on top of one.
    for (NetworkImageView *view : {&card, panel.image(), image}) {
        QTRY_COMPARE(view->status(), NetworkImageView::Status::failed);
        QVERIFY(view->image().isNull());
    }
}

// A product whose picture the host serves as webp shows it in the card, the side panel and the
// details, in its own colour.
void TestNetworkImageView::aProductPictureInWebpIsShown()
{
    QVERIFY2(QImageReader::supportedImageFormats().contains("webp"),
             "no webp image plugin: scripts/setup installs qt6-image-formats-plugins");
    CatalogScreenFixture screen(QSize(1000, 700));
    const QByteArray webp = encoded({80, 80}, QColor(0x20, 0x80, 0xC0), "WEBP");
    // WebP files begin with RIFF, so this shows that the encoder really wrote one before the views
    // are judged by it.
    QVERIFY(webp.startsWith("RIFF"));
    const QString address = screen.backend().storeFile(QStringLiteral("products"), QStringLiteral("juice.webp"), webp,
                                                       "image/webp");
    const nlohmann::json product{{"id", 1}, {"name", "x"}, {"image", address.toStdString()}};
    NetworkImageView card;
    ProductCard::showThumbnail(&card, product, {60, 60});
    ProductSidePanel panel;
    panel.setProduct(ProductRef(product));
    auto *details = screen.show(new ProductDetailsView(ProductRef(product), false));
    auto *image = details->findChild<NetworkImageView *>(QStringLiteral("product_details_image"));
    QVERIFY(image);
    for (NetworkImageView *view : {&card, panel.image(), image}) {
        QTRY_COMPARE(view->status(), NetworkImageView::Status::loaded);
        const QImage shown = view->image();
        QVERIFY(!shown.isNull());
        // webp is lossy: near the colour sent
        const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(std::abs(middle.red() - 0x20) < 12 && std::abs(middle.green() - 0x80) < 12
                     && std::abs(middle.blue() - 0xC0) < 12,
                 qPrintable(middle.name()));
    }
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
    // The small picture is loaded first so that it is already in memory when the large one
    // arrives; it is the one that would be pushed out.
    first.setSource(small, {40, 40});
    QTRY_COMPARE(first.status(), NetworkImageView::Status::loaded);
    NetworkImageView second;
    // No box is given, so the picture is decoded at its own size: 3000 x 2200 pixels at 4 bytes
    // each are 26.4 million bytes.
    second.setSource(large);
    QTRY_COMPARE_WITH_TIMEOUT(second.status(), NetworkImageView::Status::loaded, 30000);
    QCOMPARE(second.image().size(), QSize(3000, 2200));
    // The lookup takes the size as well as the address, so each picture is looked up with the size
    // it was requested at. Null for the large one and not null for the small one show that the
    // large one was left out and evicted nothing.
    QVERIFY(NetworkImageCache::instance().cached(QUrl(large), QSize()).isNull());
    QVERIFY(!NetworkImageCache::instance().cached(QUrl(small), QSize(40, 40)).isNull());
}

void TestNetworkImageView::theProductsSidePanelDecodesAtItsBox()
{
    // a 6000 x 5000 photo would cost 120 MB decoded at its own size for a box of 380 x 200
    ProductSidePanel panel;
    // The size is read right after the product is set, so no picture has to arrive and nothing
    // needs to answer at this address.
    panel.setProduct(ProductRef(nlohmann::json{{"id", 1}, {"image", "https://127.0.0.1:9/p.png"}}));
    const QSize asked = panel.image()->decodeSize();
    QVERIFY(!asked.isEmpty());
    QVERIFY2(asked.width() <= 380, qPrintable(QString::number(asked.width())));
    // The size asked for must be the panel's own box, so a change to the layout cannot leave the
    // two apart unnoticed.
    QCOMPARE(asked, panel.imageBoxSize());
}

void TestNetworkImageView::aNewAddressWinsOverASlowOldOne()
{
    BackendFixture backend;
    const QString slow = backend->storeFile(QStringLiteral("products"), QStringLiteral("slow.png"),
                                            pngOf({20, 20}, Qt::red), "image/png");
    const QString fast = backend->storeFile(QStringLiteral("products"), QStringLiteral("fast.png"),
                                            pngOf({20, 20}, Qt::green), "image/png");
    // Holds back the first picture for 300 ms, so that the reply to the second address comes in
    // first although it was requested later.
    Fault delay;
    delay.delayMs = 300;
    backend->script("GET", QUrl(slow).path(), delay);
    NetworkImageView view;
    view.setSource(slow, {20, 20});
    // Called while the first load is still on its way. From here on the view belongs to the second
    // address, and a reply for the first may fill the cache but not the view.
    view.setSource(fast, {20, 20});
    QTRY_COMPARE(view.status(), NetworkImageView::Status::loaded);
    QCOMPARE(view.image().pixelColor(1, 1), QColor(Qt::green));
    // the slow answer arrives (it lands in the cache) and is not shown
    QTRY_VERIFY_WITH_TIMEOUT(!NetworkImageCache::instance().cached(QUrl(slow), QSize(20, 20)).isNull(), 10000);
    // Lets events that are already queued run, so a late update of the view would have happened
    // before the colour is read again.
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
    // The request is read as the back end received it, so a header added anywhere on the way out
    // would show up. The check that it exists comes before it is dereferenced.
    const auto request = backend->lastRequestTo(QUrl(address).path());
    QVERIFY(request);
    // Picture addresses can lead to any host, so the user's credentials must not travel with the
    // request.
    QVERIFY(!request->header("Authorization"));
}

QTEST_MAIN(TestNetworkImageView)
#include "tst_network_image_view.moc"
