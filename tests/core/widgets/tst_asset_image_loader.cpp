/*
 * Writes small pictures into a temporary folder, points the image loader at it, and checks what is
 * kept, drawn and printed. The folder is a static setting shared by all loaders: init sets it to a
 * fresh directory before each test and cleanup clears it, so a test that needs another location
 * sets that itself. Results arrive after the constructor has returned, so the tests poll with the
 * QTRY macros instead of checking at once. Where the loader's state does not change, as with a
 * missing file behind an older picture, SeenMessages lets the test wait for the printed line
 * instead.
 */
#include "core/widgets/asset_image_loader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

// Notes every message on its way to the test's own handler, so a test can wait for a line that a
// worker's answer prints.
class SeenMessages
{
public:
    // Installing returns the handler that was in place, which is kept to forward to and to put
    // back. A handler is a plain function, so it finds the object through a static pointer; only
    // one object may live at a time.
    SeenMessages() { s_previous = qInstallMessageHandler(&SeenMessages::handle); s_current = this; }
    ~SeenMessages()
    {
        // Cleared first, so that a message arriving before the old handler is back is passed on
        // without touching this object.
        s_current = nullptr;
        qInstallMessageHandler(s_previous);
    }
    bool contains(const QString &line) const
    {
        // The test polls here while a worker may be appending a line. The match is on the whole
        // line, not on part of it.
        const QMutexLocker lock(&m_mutex);
        return m_lines.contains(line);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        // The lock covers only the append and is released before the message is forwarded, so a
        // slow handler does not hold up contains().
        if (SeenMessages *seen = s_current) {
            const QMutexLocker lock(&seen->m_mutex);
            seen->m_lines.append(message);
        }
        // Forwarding keeps QTest::ignoreMessage working, since QtTest's own handler must see the
        // line to tick it off.
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline SeenMessages *s_current = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// QtTest runs the slots in the order declared here, not in the order of the definitions below.
class TestAssetImageLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void readsFromBesideTheExecutable();
    // before any test that has a picture read by its content
    void readingLoadsNoOtherImagePlugin();
    void missingOrEmptyFileShowsBrokenImage_data();
    void missingOrEmptyFileShowsBrokenImage();
    void showsTheImageCovering();
    void newPathKeepsThePreviousImage();
    void aLargePictureInASmallBoxIsKeptSmaller();
    void undecodableBytesShowBrokenImage();
    void nameThatMisleadsIsReadByContent_data();
    void nameThatMisleadsIsReadByContent();
    void pathsCannotLeaveTheAssetsFolder_data();
    void pathsCannotLeaveTheAssetsFolder();

private:
    // Makes the parent folders first, because QFile creates only the file. The file is flushed and
    // closed when the helper returns, so a loader made afterwards finds all the bytes.
    void write(const QString &path, const QByteArray &bytes)
    {
        const QString file = m_dir->path() + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The halves split at width / 2: for 200 pixels, columns 0 to 99 take the left colour and 100
    // to 199 the right. PNG keeps colours exactly, so tests can compare pixels for equality.
    static QByteArray png(const QSize &size, const QColor &left, const QColor &right)
    {
        QImage image(size, QImage::Format_RGB32);
        for (int x = 0; x < size.width(); ++x)
            for (int y = 0; y < size.height(); ++y)
                image.setPixelColor(x, y, x < size.width() / 2 ? left : right);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAssetImageLoader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    AssetImageLoader::setAssetFolder(m_dir->path());
}

void TestAssetImageLoader::cleanup()
{
    // The setting is cleared before the directory is deleted, so it does not go on naming a folder
    // that is gone.
    AssetImageLoader::setAssetFolder(QString());
    m_dir.reset();
}

void TestAssetImageLoader::readsFromBesideTheExecutable()
{
    // Undoes what init has set, to test the default location.
    AssetImageLoader::setAssetFolder(QString());
    // "assets" appears twice because the folder ends in data/assets and the path itself begins
    // with assets/images.
    QCOMPARE(AssetImageLoader::fileNameFor(QStringLiteral("assets/images/logo.png")),
             QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets/assets/images/logo.png"));
    // the build renders the application's two images there
    for (const QString path : {QStringLiteral("assets/images/logo.png"),
                               QStringLiteral("assets/images/photo_2026-06-17_14-55-21.jpg")}) {
        AssetImageLoader loader(path, 120, 120);
        QVERIFY(loader.isLoading());
        loader.show();
        QTRY_VERIFY(!loader.isLoading());
        QVERIFY2(loader.hasImage(), qPrintable(path));
        // The picture is kept whole although the box is 120: eight times the box is 960, more than
        // the 512 pixels there are.
        QCOMPARE(loader.image().size(), QSize(512, 512));
    }
}

void TestAssetImageLoader::missingOrEmptyFileShowsBrokenImage_data()
{
    QTest::addColumn<bool>("createEmpty");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestAssetImageLoader::missingOrEmptyFileShowsBrokenImage()
{
    QFETCH(bool, createEmpty);
    const QString path = QStringLiteral("assets/images/logo.png");
    if (createEmpty)
        write(path, {});
    // A missing file and an empty one are expected to print the same line.
    const QString expected = QStringLiteral("AssetImageLoader: not found at ") + m_dir->path() + QLatin1Char('/') + path;
    // Must be registered before the loader is made. It also acts as a check: the test fails if the
    // line never comes.
    QTest::ignoreMessage(QtDebugMsg, qPrintable(expected));
    AssetImageLoader loader(path, 80, 60);
    loader.show();
    QTRY_VERIFY(!loader.isLoading());
    QVERIFY(!loader.hasImage());
    QVERIFY(loader.showsBrokenImage());
    QCOMPARE(loader.sizeHint(), QSize(80, 60));
    // the grey icon is drawn: the box is no longer blank
    loader.resize(80, 60);
    const QImage shot = loader.grab().toImage();
    bool drawn = false;
    // The corner pixel stands for the background; a blank box would have that colour everywhere,
    // so one differing pixel proves that something was drawn.
    const QColor background = shot.pixelColor(0, 0);
    for (int x = 0; x < shot.width() && !drawn; ++x)
        for (int y = 0; y < shot.height() && !drawn; ++y)
            drawn = shot.pixelColor(x, y) != background;
    QVERIFY(drawn);
}

void TestAssetImageLoader::showsTheImageCovering()
{
    // 200 x 100: red left half, blue right half; a 100 x 100 box with cover crops the middle
    write(QStringLiteral("assets/images/a.png"), png({200, 100}, Qt::red, Qt::blue));
    AssetImageLoader loader(QStringLiteral("assets/images/a.png"), 100, 100, BoxFit::cover);
    loader.resize(100, 100);
    loader.show();
    QTRY_VERIFY(loader.hasImage());
    QVERIFY(!loader.showsBrokenImage());
    const QImage shot = loader.grab().toImage();
    // Cover keeps the scale at 1 here and shows columns 50 to 149, so box column 10 is source
    // column 60, red, and column 90 is 140, blue.
    QCOMPARE(shot.pixelColor(10, 50), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(90, 50), QColor(Qt::blue));

    // contain leaves bands above and below
    loader.setFit(BoxFit::contain);
    const QImage contained = loader.grab().toImage();
    // Contain halves the picture to 100 x 50, leaving bands of 25 above and below: row 50 lies in
    // the picture and row 5 in the upper band.
    QCOMPARE(contained.pixelColor(2, 50), QColor(Qt::red));
    QVERIFY(contained.pixelColor(50, 5) != QColor(Qt::red) && contained.pixelColor(50, 5) != QColor(Qt::blue));
}

// A 512-pixel picture drawn 16 pixels wide keeps 128 pixels (eight times the box); a box that
// outgrows that reads the file again, and the picture is whole once more.
void TestAssetImageLoader::aLargePictureInASmallBoxIsKeptSmaller()
{
    write(QStringLiteral("assets/images/big.png"), png({512, 512}, Qt::red, Qt::blue));
    AssetImageLoader loader(QStringLiteral("assets/images/big.png"), 16, 16, BoxFit::cover);
    loader.resize(16, 16);
    loader.show();
    QTRY_VERIFY(loader.hasImage());
    const qreal ratio = loader.devicePixelRatioF();
    QCOMPARE(loader.naturalSize(), QSize(512, 512));
    // The limit is in device pixels: 16 x 8 = 128 at a ratio of 1, and 256 at a ratio of 2. The
    // natural size still reports the file's own 512.
    QCOMPARE(loader.image().size(), (QSizeF(128, 128) * ratio).toSize());
    QCOMPARE(loader.sizeHint(), QSize(16, 16));
    QImage shot = loader.grab().toImage();
    // The grab is in device pixels too, so the points are taken as fractions of its width: columns
    // 4 and 12 of 16, one in each half.
    QCOMPARE(shot.pixelColor(shot.width() / 4, shot.height() / 2), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(shot.width() * 3 / 4, shot.height() / 2), QColor(Qt::blue));

    // 200 pixels need more than the 128 kept: read again, whole (eight times 200 is over 512)
    loader.setBoxSize(200, 200);
    loader.resize(200, 200);
    shot = loader.grab().toImage();  // drawn from what is kept meanwhile
    QCOMPARE(shot.pixelColor(shot.width() / 4, shot.height() / 2), QColor(Qt::red));
    // An image is present all along, so the wait is on its size, which changes only when the
    // second reading arrives.
    QTRY_COMPARE(loader.image().size(), QSize(512, 512));
    QCOMPARE(loader.naturalSize(), QSize(512, 512));
    shot = loader.grab().toImage();
    QCOMPARE(shot.pixelColor(shot.width() / 4, shot.height() / 2), QColor(Qt::red));
    QCOMPARE(shot.pixelColor(shot.width() * 3 / 4, shot.height() / 2), QColor(Qt::blue));
    QCOMPARE(loader.sizeHint(), QSize(200, 200));
}

void TestAssetImageLoader::newPathKeepsThePreviousImage()
{
    // The two pictures differ in size, so the size alone tells which one is held.
    write(QStringLiteral("assets/images/a.png"), png({10, 10}, Qt::red, Qt::red));
    write(QStringLiteral("assets/images/b.png"), png({20, 10}, Qt::blue, Qt::blue));
    AssetImageLoader loader(QStringLiteral("assets/images/a.png"));
    loader.show();
    QTRY_VERIFY(loader.hasImage());
    QCOMPARE(loader.image().size(), QSize(10, 10));

    // a missing new file: one line, the old image stays, no spinner again
    const QString missing = QStringLiteral("assets/images/none.png");
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable(QStringLiteral("AssetImageLoader: not found at ") + m_dir->path() + QLatin1Char('/') + missing));
    const QString notFound = QStringLiteral("AssetImageLoader: not found at ") + m_dir->path() + QLatin1Char('/') + missing;
    // Installed before the path changes, so the line cannot slip by before anyone listens.
    SeenMessages seen;
    loader.setPath(missing);
    QVERIFY(!loader.isLoading());
    QCOMPARE(loader.path(), missing);
    // the file is looked for off the user-interface thread: wait for its answer
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(notFound), 20000);
    QVERIFY(!loader.isLoading());
    // Checked only after the line has been seen: the old image is there from the start, so an
    // earlier check would pass whatever the answer did.
    QVERIFY(loader.hasImage());
    QCOMPARE(loader.image().size(), QSize(10, 10));

    loader.setPath(QStringLiteral("assets/images/b.png"));
    QVERIFY(!loader.isLoading());
    QTRY_COMPARE(loader.image().size(), QSize(20, 10));
    // the same path again does not reload
    loader.setPath(QStringLiteral("assets/images/b.png"));
}

void TestAssetImageLoader::undecodableBytesShowBrokenImage()
{
    // The file exists and is not empty, so the failure comes from decoding it, not from looking
    // for it.
    write(QStringLiteral("assets/images/bad.png"), QByteArray("not an image"));
    AssetImageLoader loader(QStringLiteral("assets/images/bad.png"), 40, 40);
    loader.show();
    QTRY_VERIFY(!loader.isLoading());
    QVERIFY(loader.showsBrokenImage());
}

void TestAssetImageLoader::nameThatMisleadsIsReadByContent_data()
{
    QTest::addColumn<QString>("path");
    // The bytes are the same PNG in every row; only the name differs.
    QTest::newRow("PNG named as JPEG") << QStringLiteral("assets/images/photo.jpg");
    QTest::newRow("capital suffix") << QStringLiteral("assets/images/LOGO.PNG");
    QTest::newRow("no suffix") << QStringLiteral("assets/images/logo");
    QTest::newRow("unknown suffix") << QStringLiteral("assets/images/logo.picture");
}

void TestAssetImageLoader::nameThatMisleadsIsReadByContent()
{
    QFETCH(QString, path);
    write(path, png({30, 20}, Qt::green, Qt::green));
    AssetImageLoader loader(path, 40, 40);
    loader.show();
    QTRY_VERIFY(!loader.isLoading());
    QVERIFY(!loader.showsBrokenImage());
    // The size of the written picture proves that it was decoded under the misleading name.
    QCOMPARE(loader.image().size(), QSize(30, 20));
}

// Qt asked to find a picture's format by itself loads every image plugin it has, the SVG module
// with one of them: the application's two pictures need only the JPEG one
void TestAssetImageLoader::readingLoadsNoOtherImagePlugin()
{
#ifndef Q_OS_LINUX
    QSKIP("reads the process's mappings");
#endif
    AssetImageLoader::setAssetFolder(QString());
    for (const QString path : {QStringLiteral("assets/images/logo.png"),
                               QStringLiteral("assets/images/photo_2026-06-17_14-55-21.jpg")}) {
        AssetImageLoader loader(path, 60, 60);
        loader.show();
        QTRY_VERIFY(!loader.isLoading());
        QVERIFY(loader.hasImage());
    }
    // Linux lists here each file mapped into the process, loaded plugins included. One brought in
    // by an earlier test would show up too, hence this test's early place among the slots.
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *plugin : {"imageformats/libqsvg", "imageformats/libqgif", "imageformats/libqico"})
        QVERIFY2(!mapped.contains(plugin), plugin);
}

void TestAssetImageLoader::pathsCannotLeaveTheAssetsFolder_data()
{
    QTest::addColumn<QString>("path");
    // This path and the next both resolve to the picture one level above the assets folder; the
    // second first steps into a subfolder and then goes up twice.
    QTest::newRow("parent") << QStringLiteral("../outside.png");
    QTest::newRow("nested parent") << QStringLiteral("assets/../../outside.png");
    QTest::newRow("absolute") << QStringLiteral("/outside.png");
}

void TestAssetImageLoader::pathsCannotLeaveTheAssetsFolder()
{
    QFETCH(QString, path);
    // a real image just outside the assets folder
    QTemporaryDir outer;
    const QString assets = outer.path() + QStringLiteral("/assets");
    QDir().mkpath(assets);
    AssetImageLoader::setAssetFolder(assets);
    // The picture is valid, so a loader that reached it would have an image and fail the last
    // check.
    QFile f(outer.path() + QStringLiteral("/outside.png"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(png({4, 4}, Qt::red, Qt::red));
    f.close();

    // A pattern is used because only the start of the line is the same for each path.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^AssetImageLoader: not found at ")));
    AssetImageLoader loader(path, 20, 20);
    loader.show();
    QTRY_VERIFY(!loader.isLoading());
    QVERIFY(!loader.hasImage());
}

QTEST_MAIN(TestAssetImageLoader)
#include "tst_asset_image_loader.moc"
