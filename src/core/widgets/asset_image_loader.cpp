#include "core/widgets/asset_image_loader.h"

#include "core/widgets/app_colors.h"
#include "core/widgets/app_icons.h"
#include "kit/ui/progress_spinner.h"

#include <QCoreApplication>
#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QtDebug>

namespace {
// Asset paths are fixed names in the code; anything that could leave the assets folder is refused.
// Read as the file's name says first, and only so: a reader left to find the format by itself
// loads and asks every image plugin Qt has (the SVG module with one of them), even when it is
// told the format. A file whose name does not say what it holds is still read by its content.
QImage decodeAsset(QByteArray bytes, const QString &fileName)
{
    const QByteArray suffix = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (!suffix.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, suffix);
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    return QImage::fromData(bytes);
}

bool isSafeAssetPath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || path.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral("..")) && !parts.contains(QStringLiteral("."));
}
} // namespace

AssetImageLoader::AssetImageLoader(const QString &path, std::optional<double> width, std::optional<double> height,
                                   BoxFit fit, QWidget *parent)
    : QWidget(parent), m_path(path), m_width(width), m_height(height), m_fit(fit),
      m_spinner(new ProgressSpinner(AppColors::muted, 2, this))
{
    setObjectName(QStringLiteral("assetImageLoader"));
    m_spinner->setFixedSize(20, 20);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

namespace {
QString g_assetFolder;

// The picture scaled for the part of it a box shows, and the key of that box.
struct ScaledPicture
{
    QImage image;
    QString key;
};

QString scaleKey(const BoxFitRects &rects, const QSize &device)
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(device.width()).arg(device.height())
        .arg(rects.source.x()).arg(rects.source.y()).arg(rects.source.width()).arg(rects.source.height());
}

// How much larger than the box it is drawn in a picture is kept, at most.
constexpr double kKeptOverBox = 8;

// The picture to keep for later boxes: the whole of it, or, when it is far larger than the box
// it is drawn in now, a smaller copy that still holds eight times that box's pixels.
QImage keptFor(const QImage &image, BoxFit fit, const QRectF &box, qreal ratio)
{
    const BoxFitRects rects = applyBoxFit(fit, QSizeF(image.size()), box);
    const QSizeF device = rects.target.size() * ratio;
    if (image.isNull() || device.isEmpty() || rects.source.isEmpty())
        return image;
    // pixels of the picture per pixel drawn, the larger of the two directions
    const double density = std::max(rects.source.width() / device.width(), rects.source.height() / device.height());
    if (density <= kKeptOverBox)
        return image;
    const QSize kept = (QSizeF(image.size()) * (kKeptOverBox / density)).toSize().expandedTo(QSize(1, 1));
    return image.scaled(kept, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The key a box has for `image`, as the paint computes it.
QString keyFor(const QImage &image, BoxFit fit, const QRectF &box, qreal ratio)
{
    const BoxFitRects rects = applyBoxFit(fit, QSizeF(image.size()), box);
    return scaleKey(rects, (rects.target.size() * ratio).toSize());
}

ScaledPicture scaledFor(const QImage &image, BoxFit fit, const QRectF &box, qreal ratio)
{
    const BoxFitRects rects = applyBoxFit(fit, QSizeF(image.size()), box);
    const QSize device = (rects.target.size() * ratio).toSize();
    if (image.isNull() || device.isEmpty())
        return {};
    // the whole picture is scaled as it is: a copy of it would cost its full size once more
    const QRect source = rects.source.toAlignedRect();
    const QImage part = source == image.rect() ? image : image.copy(source);
    return {part.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), scaleKey(rects, device)};
}
} // namespace

void AssetImageLoader::setAssetFolder(const QString &folder) { g_assetFolder = folder; }

QString AssetImageLoader::assetFolder()
{
    return g_assetFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/data/assets")
                                   : g_assetFolder;
}

QString AssetImageLoader::fileNameFor(const QString &path)
{
    return assetFolder() + QLatin1Char('/') + path;
}

void AssetImageLoader::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    if (m_started)
        scheduleLoad();
}

void AssetImageLoader::setBoxSize(std::optional<double> width, std::optional<double> height)
{
    m_width = width;
    m_height = height;
    updateGeometry();
    update();
}

void AssetImageLoader::setFit(BoxFit fit)
{
    m_fit = fit;
    update();
}

QSize AssetImageLoader::sizeHint() const
{
    const QSizeF natural = m_naturalSize.isEmpty() ? QSizeF(48, 48) : QSizeF(m_naturalSize);
    double w = m_width.value_or(-1), h = m_height.value_or(-1);
    if (w < 0 && h < 0) {
        w = natural.width();
        h = natural.height();
    } else if (w < 0) {
        w = natural.height() > 0 ? h * natural.width() / natural.height() : h;
    } else if (h < 0) {
        h = natural.width() > 0 ? w * natural.height() / natural.width() : w;
    }
    return QSize(int(std::lround(w)), int(std::lround(h)));
}

void AssetImageLoader::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_started) {
        m_started = true;
        scheduleLoad();
    }
}

void AssetImageLoader::scheduleLoad()
{
    const quint64 request = ++m_request;
    QTimer::singleShot(0, this, [this, request] {
        if (request == m_request)
            load();
    });
}

void AssetImageLoader::load()
{
    // Reading and decoding take a few milliseconds for the larger pictures: a worker does them,
    // and the result is taken only if no newer path was asked for meanwhile.
    const QString fileName = fileNameFor(m_path);
    const bool safe = isSafeAssetPath(m_path);
    const quint64 request = m_request;
    const QPointer<AssetImageLoader> self(this);
    // the box it will be drawn in, so the worker scales the picture for it too
    const QRectF box(rect());
    const BoxFit fit = m_fit;
    const qreal ratio = devicePixelRatioF();
    QThreadPool::globalInstance()->start([self, fileName, safe, request, box, fit, ratio] {
        QByteArray bytes;
        QString failure;
        if (safe && QFileInfo(fileName).isFile()) {
            QFile file(fileName);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
            else
                failure = file.errorString();
        }
        const QImage decoded = bytes.isEmpty() ? QImage() : decodeAsset(bytes, fileName);
        const bool empty = bytes.isEmpty();
        // scaled from the whole picture, keyed as the paint keys the kept one
        ScaledPicture scaled = scaledFor(decoded, fit, box, ratio);
        const QSize natural = decoded.size();
        const QImage image = keptFor(decoded, fit, box, ratio);
        scaled.key = keyFor(image, fit, box, ratio);
        QMetaObject::invokeMethod(
            qApp, [self, fileName, request, failure, empty, image, natural, scaled] {
                if (!self || request != self->m_request)
                    return;
                self->m_reloadPending = false;
                self->finishLoad(fileName, failure, empty, image, natural);
                if (!scaled.image.isNull() && !self->m_image.isNull()) {
                    self->m_scaled = QPixmap::fromImage(scaled.image);
                    self->m_scaled.setDevicePixelRatio(self->devicePixelRatioF());
                    self->m_scaledKey = scaled.key;
                }
            },
            Qt::QueuedConnection);
    });
}

void AssetImageLoader::finishLoad(const QString &fileName, const QString &failure, bool empty, const QImage &image,
                                  const QSize &naturalSize)
{
    if (!failure.isEmpty()) {
        qDebug().noquote() << QStringLiteral("AssetImageLoader: error: ") + failure;
    } else if (!empty) {
        m_image = image;
        m_naturalSize = image.isNull() ? QSize() : naturalSize;
        m_scaled = QPixmap();
        m_loading = false;
        m_spinner->hide();
        updateGeometry();
        update();
        return;
    } else {
        qDebug().noquote() << QStringLiteral("AssetImageLoader: not found at ") + fileName;
    }
    m_loading = false;
    m_spinner->hide();
    update();
}

void AssetImageLoader::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}

void AssetImageLoader::paintEvent(QPaintEvent *)
{
    if (m_loading)
        return;  // the spinner shows
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_image.isNull()) {
        const double side = std::min({double(width()), double(height()), 48.0}) * 0.6;
        AppIcons::paint(&painter, QRectF((width() - side) / 2, (height() - side) / 2, side, side), AppIcon::brokenImage,
                        AppColors::muted);
        return;
    }
    const BoxFitRects rects = applyBoxFit(m_fit, QSizeF(m_image.size()), QRectF(rect()));
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip);
    } else {
        painter.setClipRect(rect());
    }
    // A large picture in a small box is scaled once for that box, not at every paint.
    const qreal ratio = devicePixelRatioF();
    const QSize device = (rects.target.size() * ratio).toSize();
    if (device.isEmpty())
        return;
    const QString key = scaleKey(rects, device);
    if (m_scaled.isNull() || m_scaledKey != key) {
        // A box that needs more of the picture than is kept: the file is read again for it (and
        // the kept copy drawn meanwhile).
        const double density = std::max(rects.source.width() / device.width(), rects.source.height() / device.height());
        if (density < 1 && m_image.size() != m_naturalSize && !m_reloadPending) {
            m_reloadPending = true;
            scheduleLoad();
        }
        // another box than the one the worker scaled for
        ScaledPicture scaled = scaledFor(m_image, m_fit, QRectF(rect()), ratio);
        m_scaled = QPixmap::fromImage(std::move(scaled.image));
        m_scaled.setDevicePixelRatio(ratio);
        m_scaledKey = scaled.key;
    }
    painter.drawPixmap(rects.target, m_scaled, QRectF(QPointF(0, 0), QSizeF(m_scaled.size())));
}
