/*
 * Runs the image picker from both ends: directly, by re-encoding files made on the spot, and
 * through its dialog, by finding the open file dialog and answering it. A picked picture must come
 * out as a JPEG at most 1024 wide in an output directory that is replaced before each test. The
 * dialog tests start a coroutine that runs on beside them, so they poll the event loop and read
 * its outcome from a shared result. Failures arrive as exceptions, while a cancelled pick is an
 * empty result without an error.
 */
#include "core/widgets/image_picker.h"
#include "support/await_task.h"
#include "support/navigator_fixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoro/QCoroTask>

namespace {
// The transparent fill is black with alpha 0, so a conversion that merely dropped the alpha would
// give black. The encoder is chosen by the format argument, not by the suffix in the name.
QString writePicture(const QTemporaryDir &dir, const QString &name, QSize size, const char *format, bool transparent)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(transparent ? QColor(0, 0, 0, 0) : QColor(Qt::darkCyan));
    const QString path = dir.filePath(name);
    image.save(path, format);
    return path;
}

// Filled by the coroutine and read by the test. A pick ends in one of three ways: a picture, an
// error text, or neither when the user cancels.
struct PickResult
{
    bool done = false;
    std::optional<PickedImage> picked;
    QString error;
};

// The callers drop the returned task; a QCoro task starts at once and goes on after its handle is
// gone. The result is therefore a shared pointer taken by value: the coroutine keeps its own
// reference even if a failed check makes the test return early.
QCoro::Task<> runPick(QWidget *parent, ImageSource source, std::shared_ptr<PickResult> result)
{
    try {
        result->picked = co_await ImagePicker::pickImage(parent, source);
    } catch (const ImagePickerError &e) {
        result->error = QString::fromUtf8(e.what());
    }
    // Set last and on both paths, so a test that has seen done can read the picture and the error
    // without a further wait.
    result->done = true;
}

QFileDialog *openFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    // A dialog shown inside another widget is not a top-level widget, so the wider list is
    // searched when the first search finds none.
    for (QWidget *w : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}
} // namespace

class TestImagePicker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void reencodesNarrowJpeg_data();
    void reencodesNarrowJpeg();
    void unreadableFileFails();
    void theGalleryOffersWhatCanBeRead_data();
    void theGalleryOffersWhatCanBeRead();
    void galleryPickGoesThroughTheFileDialog_data();
    void galleryPickGoesThroughTheFileDialog();
    void cancelledPickGivesNothing();
    void cameraWithoutACameraFails();

private:
    std::unique_ptr<QTemporaryDir> m_out;
};

// QtTest runs this before each data row as well, so files written by one row cannot be taken for
// the output of the next. Replacing the pointer also removes the previous directory.
void TestImagePicker::init()
{
    m_out = std::make_unique<QTemporaryDir>();
    ImagePicker::setOutputDirectoryForTesting(m_out->path());
}

void TestImagePicker::reencodesNarrowJpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QString>("expectedName");
    // The width sets the scale: 3000 becomes 1024, and 1500 x 1024 / 3000 gives 512. The tall row
    // shows that height has no such limit, as 2048 x 4096 becomes 1024 x 2048.
    QTest::newRow("wide png with transparency") << "shelf.png" << QSize(3000, 1500) << QByteArray("PNG") << true
                                                << QSize(1024, 512) << "shelf.jpg";
    QTest::newRow("small jpeg is not enlarged") << "box.jpeg" << QSize(500, 300) << QByteArray("JPEG") << false
                                                << QSize(500, 300) << "box.jpg";
    QTest::newRow("exactly 1024") << "edge.bmp" << QSize(1024, 10) << QByteArray("BMP") << false
                                  << QSize(1024, 10) << "edge.jpg";
    QTest::newRow("tall") << "tall.png" << QSize(2048, 4096) << QByteArray("PNG") << false << QSize(1024, 2048)
                          << "tall.jpg";
}

void TestImagePicker::reencodesNarrowJpeg()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QByteArray, format);
    QFETCH(bool, transparent);
    QFETCH(QSize, expected);
    QFETCH(QString, expectedName);
    QTemporaryDir dir;
    const QString source = writePicture(dir, name, size, format.constData(), transparent);

    const PickedImage picked = awaitTask(ImagePicker::reencode(source));
    QCOMPARE(picked.fileName, expectedName);
    QCOMPARE(QFileInfo(picked.filePath).fileName(), expectedName);
    QCOMPARE(picked.contentType, QStringLiteral("image/jpeg"));
    QVERIFY(picked.filePath.startsWith(m_out->path()));
    // The file is opened again from disk, so what is checked is the bytes written and not just the
    // fields of the returned value.
    QImageReader reader(picked.filePath);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), expected);
    QCOMPARE(picked.image.size(), expected);
    if (transparent) {
        // JPEG has no transparency: it is laid on white, not black
        const QColor pixel = reader.read().pixelColor(10, 10);
        QVERIFY2(pixel.lightness() > 240, qPrintable(pixel.name()));
    }
    // the source is left as it was
    QCOMPARE(QImageReader(source).size(), size);
}

void TestImagePicker::unreadableFileFails()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("this is no picture");
    file.close();
    // Two ways to fail must end in the same exception type: a file whose content does not match
    // its picture suffix, and a path where no file exists.
    QVERIFY_THROWS_EXCEPTION(ImagePickerError, awaitTask(ImagePicker::reencode(path)));
    QVERIFY_THROWS_EXCEPTION(ImagePickerError, awaitTask(ImagePicker::reencode(dir.filePath(QStringLiteral("gone.png")))));
}

void TestImagePicker::theGalleryOffersWhatCanBeRead_data()
{
    QTest::addColumn<QList<QByteArray>>("readable");
    QTest::addColumn<QStringList>("offered");
    // The offered order is the picker's own, not that of the readable list, and svg is left out
    // although it is readable here. In the last row both jpg patterns go together with the missing
    // plugin.
    QTest::newRow("every plugin") << QList<QByteArray>{"bmp", "gif", "jpeg", "jpg", "png", "svg", "webp"}
                                  << QStringList{"*.jpg", "*.jpeg", "*.png", "*.webp", "*.bmp", "*.gif"};
    QTest::newRow("no webp plugin") << QList<QByteArray>{"bmp", "gif", "jpeg", "jpg", "png"}
                                    << QStringList{"*.jpg", "*.jpeg", "*.png", "*.bmp", "*.gif"};
    QTest::newRow("no jpeg plugin either") << QList<QByteArray>{"bmp", "png"} << QStringList{"*.png", "*.bmp"};
}

// What the dialog offers, the picker reads: a kind without its image plugin is not offered.
void TestImagePicker::theGalleryOffersWhatCanBeRead()
{
    QFETCH(QList<QByteArray>, readable);
    QFETCH(QStringList, offered);
    QCOMPARE(ImagePicker::offeredPatterns(readable), offered);
    // this machine: every kind offered is read, webp among them once scripts/setup has run
    const QString filter = ImagePicker::nameFilter();
    QVERIFY2(QImageReader::supportedImageFormats().contains("webp"),
             "no webp image plugin: scripts/setup installs qt6-image-formats-plugins");
    QVERIFY2(filter.contains(QStringLiteral("*.webp")), qPrintable(filter));
    for (const QString &pattern : ImagePicker::offeredPatterns(QImageReader::supportedImageFormats()))
        QVERIFY(filter.contains(pattern));
}

void TestImagePicker::galleryPickGoesThroughTheFileDialog_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << QStringLiteral("رف.png") << QByteArray("PNG");
    QTest::newRow("webp") << QStringLiteral("رف.webp") << QByteArray("WEBP");
}

void TestImagePicker::galleryPickGoesThroughTheFileDialog()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    NavigatorFixture fixture;
    QTemporaryDir dir;
    const QString source = writePicture(dir, name, QSize(1500, 1000), format.constData(), false);
    // A missing encoder would leave no usable file and the pick would then fail for a misleading
    // reason, so this is ruled out before the dialog opens.
    QVERIFY2(QImageReader(source).canRead(), "the picture to pick could not be written");
    auto result = std::make_shared<PickResult>();
    runPick(fixture.navigator(), ImageSource::gallery, result);
    QFileDialog *dialog = nullptr;
    // The macro evaluates its expression again on each try, so the assignment inside it leaves the
    // dialog pointer from the successful try.
    QTRY_VERIFY((dialog = openFileDialog()) != nullptr);
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    // the kind picked is one the dialog offers
    const QString pattern = QStringLiteral("*.") + QFileInfo(source).suffix();
    QVERIFY2(dialog->nameFilters().join(QLatin1Char(' ')).contains(pattern), qPrintable(dialog->nameFilters().join(' ')));
    // typed into the dialog's name field, as a person would
    dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(source);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    QTRY_VERIFY(result->done);
    QVERIFY2(result->error.isEmpty(), qPrintable(result->error));
    QVERIFY(result->picked);
    QCOMPARE(result->picked->fileName, QStringLiteral("رف.jpg"));
    // 1500 x 1000 scales to 1024 x 683, which puts the pixel read below, (512, 340), close to the
    // centre. The margin of 16 leaves room for lossy encoding.
    QCOMPARE(result->picked->image.width(), 1024);
    // the picture itself, not a blank one: the colour it was drawn in
    const QColor middle = result->picked->image.pixelColor(512, 340);
    QVERIFY2(std::abs(middle.red() - QColor(Qt::darkCyan).red()) < 16
                 && std::abs(middle.green() - QColor(Qt::darkCyan).green()) < 16
                 && std::abs(middle.blue() - QColor(Qt::darkCyan).blue()) < 16,
             qPrintable(middle.name()));
}

void TestImagePicker::cancelledPickGivesNothing()
{
    NavigatorFixture fixture;
    auto result = std::make_shared<PickResult>();
    runPick(fixture.navigator(), ImageSource::gallery, result);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = openFileDialog()) != nullptr);
    // Closing the dialog must still finish the coroutine; otherwise done would stay false and the
    // wait below would time out.
    dialog->reject();
    QTRY_VERIFY(result->done);
    QVERIFY(result->error.isEmpty());
    QVERIFY(!result->picked);
}

void TestImagePicker::cameraWithoutACameraFails()
{
    if (ImagePicker::hasCamera())
        QSKIP("this machine has a camera");
    NavigatorFixture fixture;
    auto result = std::make_shared<PickResult>();
    runPick(fixture.navigator(), ImageSource::camera, result);
    // No dialog is answered here: the pick has to end by itself, with the exception's text as the
    // error.
    QTRY_VERIFY(result->done);
    QVERIFY(!result->error.isEmpty());
    QVERIFY(!result->picked);
}

QTEST_MAIN(TestImagePicker)
#include "tst_image_picker.moc"
