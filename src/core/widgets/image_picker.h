#pragma once

#include <QImage>
#include <QList>
#include <QStringList>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <stdexcept>

class QWidget;

enum class ImageSource { gallery, camera };

// A picture the user picked, re-encoded: a JPEG file of its own (the picked file's base name with
// ".jpg") in the cache folder, and the decoded picture for showing it.
struct PickedImage
{
    QString filePath;
    QString fileName;      // the base name of filePath
    QString contentType;   // "image/jpeg", matching the name
    QImage image;
};

// A picture could not be had (no camera, an unreadable file, the camera failed).
class ImagePickerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Picks one picture: from a file dialog (opened through the page stack, never exec()) or from the
// camera (Qt Multimedia; the rear one preferred). The picture is turned upright, scaled down to
// at most `maxWidth` pixels wide (never enlarged), flattened on white and written as JPEG of the
// given quality, off the user-interface thread. Nothing when the user cancels.
class ImagePicker
{
public:
    static constexpr int defaultMaxWidth = 1024;
    static constexpr int defaultQuality = 60;

    static QCoro::Task<std::optional<PickedImage>> pickImage(QWidget *parent, ImageSource source,
                                                             int maxWidth = defaultMaxWidth,
                                                             int quality = defaultQuality);

    // The re-encoding step alone: `sourcePath` read, scaled and written as above.
    static QCoro::Task<PickedImage> reencode(QString sourcePath, int maxWidth = defaultMaxWidth,
                                             int quality = defaultQuality);
    // The same for a picture already decoded (a camera frame); `baseName` names the file.
    static QCoro::Task<PickedImage> reencodeImage(QImage image, QString baseName, int maxWidth = defaultMaxWidth,
                                                  int quality = defaultQuality);

    static bool hasCamera();

    // The file patterns the gallery offers: of jpg, jpeg, png, webp, bmp and gif those whose
    // format `readable` holds (QImageReader::supportedImageFormats() by default), so a picture
    // offered is one that can be read; and the dialog's filter made of them.
    static QStringList offeredPatterns(const QList<QByteArray> &readable);
    static QString nameFilter();

    // Where re-encoded pictures go ("" restores the cache folder's "picked_images").
    static void setOutputDirectoryForTesting(const QString &directory);
    static QString outputDirectory();
};
