#pragma once

#include "kit/ui/box_fit.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <optional>

class ProgressSpinner;

// An image shipped with the application, read from `<folder of the executable>/data/assets/<path>`
// (the path as the views name it, such as "assets/images/logo.png"). A small spinner shows until
// the first read; a missing, empty or undecodable file shows a grey broken-image icon and prints
// one debug line. A new path keeps the previous image until the new one is read.
class AssetImageLoader : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading)
    Q_PROPERTY(bool hasImage READ hasImage)
    Q_PROPERTY(bool showsBrokenImage READ showsBrokenImage)
public:
    // `width` and `height` in logical pixels (callers scale design units); missing ones follow
    // the image.
    AssetImageLoader(const QString &path, std::optional<double> width = std::nullopt,
                     std::optional<double> height = std::nullopt, BoxFit fit = BoxFit::cover,
                     QWidget *parent = nullptr);

    QString path() const { return m_path; }
    // Reloads when the text differs.
    void setPath(const QString &path);
    void setBoxSize(std::optional<double> width, std::optional<double> height);
    void setFit(BoxFit fit);
    // Rounds the image's corners (logical pixels; 0 for square corners).
    void setCornerRadius(double radius)
    {
        m_cornerRadius = radius;
        update();
    }

    bool isLoading() const { return m_loading; }
    bool hasImage() const { return !m_image.isNull(); }
    bool showsBrokenImage() const { return !m_loading && m_image.isNull(); }
    // The picture as kept: at its own size, or, when that is over eight times the size it was
    // first drawn at, at eight times that size (a 512-pixel logo in a 32-pixel box keeps 256
    // pixels, not a megabyte). A box that outgrows what is kept reads the file again.
    QImage image() const { return m_image; }
    // The picture's own size (empty until it is read).
    QSize naturalSize() const { return m_naturalSize; }

    // The file an asset path is read from.
    static QString fileNameFor(const QString &path);
    // The folder the asset paths are under; empty restores `<executable's folder>/data/assets`.
    // For tests, which read from a temporary folder.
    static void setAssetFolder(const QString &folder);
    static QString assetFolder();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void scheduleLoad();
    void load();
    void finishLoad(const QString &fileName, const QString &failure, bool empty, const QImage &image,
                    const QSize &naturalSize);

    QString m_path;
    std::optional<double> m_width;
    std::optional<double> m_height;
    BoxFit m_fit;
    double m_cornerRadius = 0;
    QImage m_image;
    QSize m_naturalSize;
    QPixmap m_scaled;     // the picture scaled for the box it was last drawn in
    QString m_scaledKey;
    bool m_loading = true;
    bool m_started = false;
    quint64 m_request = 0;
    bool m_reloadPending = false;  // the file is read again for a box larger than what is kept
    ProgressSpinner *m_spinner;
};
