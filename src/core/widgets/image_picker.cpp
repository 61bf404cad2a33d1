/*
 * Lets the user choose a picture file or take a photo and turns the result into a JPEG file of its
 * own. pickImage runs the dialog, then hands a path to reencode or a camera frame to
 * reencodeImage; both clear leftovers, send the heavy work to the thread pool and await it. On the
 * worker a failure travels as text in Encoded, and unwrap turns it into an ImagePickerError once
 * the caller's coroutine has resumed. Cancelling is not an error: it yields an empty optional.
 */
#include "core/widgets/image_picker.h"

#include "core/widgets/camera_module.h"
#include "kit/navigation/navigator.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUuid>

#include <QCoro/QCoroFuture>

#include <memory>
#include <variant>

namespace {
QString g_outputDirectory;
bool g_leftoversRemoved = false;

using Encoded = std::variant<PickedImage, QString>;  // the picture, or why it failed

// Upright, at most maxWidth wide, on white (JPEG has no transparency), written as JPEG.
Encoded encode(QImage image, const QString &baseName, int maxWidth, int quality, const QString &folder)
{
    if (image.isNull())
        return QStringLiteral("the picture cannot be decoded");
    // Still needed after readAndEncode, whose scaled decoding is skipped when the reader cannot
    // tell the size beforehand; camera frames come here at full size as well.
    if (image.width() > maxWidth)
        image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is written and handed over.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    // a folder of its own keeps the picked file's name without clashing with an earlier pick
    const QString dir = folder + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot create ") + dir;
    const QString name = (baseName.isEmpty() ? QStringLiteral("image") : baseName) + QStringLiteral(".jpg");
    const QString path = dir + QLatin1Char('/') + name;
    QImageWriter writer(path, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(flat))
        return writer.errorString();
    return PickedImage{path, name, QStringLiteral("image/jpeg"), flat};
}

// Decodes the file at no more than the width needed and passes it to encode. The header's size is
// that of the stored pixels, before the orientation is applied, so a picture turned by 90 or 270
// degrees has its sides swapped before its width is compared with maxWidth.
Encoded readAndEncode(const QString &sourcePath, int maxWidth, int quality, const QString &folder)
{
    QImageReader reader(sourcePath);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    if (turned)
        size.transpose();
    // decoding scaled keeps a large photo from sitting in memory at full size
    if (size.isValid() && size.width() > maxWidth) {
        // Scaling happens before the turning, so the target is swapped back for the reader. A
        // photo stored as 4000 by 3000 and turned counts as 3000 by 4000; with maxWidth 1024 the
        // target is 1024 by 1365, given to the reader as 1365 by 1024. The lower bound of 1 keeps
        // a very wide, flat picture from rounding to height 0.
        QSize target(maxWidth, std::max(1, int(std::lround(double(size.height()) * maxWidth / size.width()))));
        reader.setScaledSize(turned ? target.transposed() : target);
    }
    QImage image = reader.read();
    if (image.isNull())
        return reader.errorString();
    // Only the last suffix is dropped: "a.b.png" becomes "a.b" here and "a.b.jpg" in encode.
    return encode(std::move(image), QFileInfo(sourcePath).completeBaseName(), maxWidth, quality, folder);
}

// Runs job on the global thread pool and returns a future for its result. QPromise can be moved
// but not copied, so a shared pointer keeps the lambda copyable and the promise alive until the
// job has finished.
QFuture<Encoded> offThread(std::function<Encoded()> job)
{
    auto promise = std::make_shared<QPromise<Encoded>>();
    QFuture<Encoded> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::move(job)] {
        promise->addResult(job());
        promise->finish();
    });
    return future;
}

PickedImage unwrap(Encoded encoded)
{
    if (auto *error = std::get_if<QString>(&encoded))
        throw ImagePickerError(error->toStdString());
    return std::get<PickedImage>(std::move(encoded));
}

// Empties the default folder at most once per run, and leaves a folder set by
// setOutputDirectoryForTesting alone. It has to run before an encoding is queued, or it would
// delete the picture just written.
void removeLeftovers()
{
    // pictures of earlier runs were sent or dropped long ago
    if (g_leftoversRemoved || !g_outputDirectory.isEmpty())
        return;
    g_leftoversRemoved = true;
    QDir(ImagePicker::outputDirectory()).removeRecursively();
}
} // namespace

QString ImagePicker::outputDirectory()
{
    return g_outputDirectory.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/picked_images")
               : g_outputDirectory;
}

void ImagePicker::setOutputDirectoryForTesting(const QString &directory)
{
    g_outputDirectory = directory;
}

// Both JPEG patterns hang on the one format name "jpeg": with jpeg and png readable the result is
// *.jpg, *.jpeg, *.png, in the order of the table.
QStringList ImagePicker::offeredPatterns(const QList<QByteArray> &readable)
{
    // a pattern and the format its files are read as
    static const std::pair<const char *, const char *> kinds[] = {
        {"*.jpg", "jpeg"}, {"*.jpeg", "jpeg"}, {"*.png", "png"}, {"*.webp", "webp"}, {"*.bmp", "bmp"}, {"*.gif", "gif"}};
    QStringList patterns;
    for (const auto &[pattern, format] : kinds)
        if (readable.contains(QByteArray(format)))
            patterns << QString::fromLatin1(pattern);
    return patterns;
}

QString ImagePicker::nameFilter()
{
    return QStringLiteral("الصور (") + offeredPatterns(QImageReader::supportedImageFormats()).join(QLatin1Char(' '))
           + QLatin1Char(')');
}

bool ImagePicker::hasCamera()
{
    return CameraModule::available();
}

QCoro::Task<PickedImage> ImagePicker::reencode(QString sourcePath, int maxWidth, int quality)
{
    removeLeftovers();
    // Read here and captured by value, so the worker never touches the global g_outputDirectory.
    const QString folder = outputDirectory();
    QFuture<Encoded> future = offThread([sourcePath, maxWidth, quality, folder] {
        return readAndEncode(sourcePath, maxWidth, quality, folder);
    });
    Encoded encoded = co_await future;
    co_return unwrap(std::move(encoded));
}

QCoro::Task<PickedImage> ImagePicker::reencodeImage(QImage image, QString baseName, int maxWidth, int quality)
{
    removeLeftovers();
    const QString folder = outputDirectory();
    QFuture<Encoded> future = offThread([image = std::move(image), baseName, maxWidth, quality, folder] {
        return encode(image, baseName, maxWidth, quality, folder);
    });
    Encoded encoded = co_await future;
    co_return unwrap(std::move(encoded));
}

QCoro::Task<std::optional<PickedImage>> ImagePicker::pickImage(QWidget *parent, ImageSource source, int maxWidth,
                                                               int quality)
{
    Navigator *navigator = Navigator::of(parent);
    if (!navigator)
        throw ImagePickerError("no window to show the picker in");
    QWidget *owner = parent ? parent->window() : nullptr;

    if (source == ImageSource::camera) {
        QDialog *dialog = CameraModule::createDialog(owner);
        if (!dialog)
            throw ImagePickerError("no camera");
        // read before the dialog goes: it is deleted once it finished
        auto captured = std::make_shared<QImage>();
        auto error = std::make_shared<QString>();
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, captured, error](int) {
            *captured = dialog->property("capturedImage").value<QImage>();
            *error = dialog->property("errorText").toString();
        });
        const int code = co_await navigator->showDialog(dialog);
        // Checked before the result code, so a camera failure is thrown even when the dialog was
        // rejected; only a rejection without error text, or an accepted dialog without a picture,
        // counts as cancelled.
        if (!error->isEmpty())
            throw ImagePickerError(error->toStdString());
        if (code != QDialog::Accepted || captured->isNull())
            co_return std::nullopt;
        const QString name = QStringLiteral("camera_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
        PickedImage picked = co_await reencodeImage(*captured, name, maxWidth, quality);
        co_return picked;
    }

    auto *dialog = new QFileDialog(owner, QStringLiteral("استوديو الصور"));
    dialog->setObjectName(QStringLiteral("image_picker_dialog"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter());
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // Holds the path outside the dialog, so it can still be read after the await whatever became
    // of the dialog.
    auto chosen = std::make_shared<QString>();
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [chosen](const QString &file) { *chosen = file; });
    const int code = co_await navigator->showDialog(dialog);
    if (code != QDialog::Accepted || chosen->isEmpty())
        co_return std::nullopt;
    PickedImage picked = co_await reencode(*chosen, maxWidth, quality);
    co_return picked;
}
