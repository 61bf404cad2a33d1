#pragma once

#include "core/widgets/app_icons.h"
#include "core/widgets/network_image_cache.h"
#include "kit/ui/box_fit.h"

#include <QImage>
#include <QUrl>
#include <QWidget>
#include <QCoro/QCoroTask>

class ProgressSpinner;

// A picture from the network (through NetworkImageCache: its own connection, cached on disk and
// in memory, decoded off the user-interface thread). Shows a small spinner while it loads, the
// picture drawn by its box fit when it is there, a failure icon when it cannot be had and a
// placeholder icon when there is no address. Only http and https are fetched: any other address
// (file:, qrc:, a bare path) shows the failure icon and reads nothing.
class NetworkImageView : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
public:
    enum class Status { placeholder, loading, loaded, failed };
    Q_ENUM(Status)

    explicit NetworkImageView(QWidget *parent = nullptr);

    // Shows the picture at `address`, decoded at `decodeSize` logical pixels as `fit` says (empty:
    // its own size). An empty address shows the placeholder and fetches nothing; an address that
    // fails shows the failure icon (no other address is tried). The same address and size again
    // changes nothing.
    void setSource(const QString &address, const QSize &decodeSize = {}, DecodeFit fit = DecodeFit::cover);
    // A picture already in hand (a file just picked); no request.
    void setImage(const QImage &image);
    void clear();

    QString address() const { return m_address; }
    // The size (logical pixels) the picture is decoded at; empty: its own size.
    QSize decodeSize() const { return m_decodeSize; }
    Status status() const { return m_status; }
    QImage image() const { return m_image; }

    void setFit(BoxFit fit);
    void setCornerRadius(double radius);
    void setBackgroundColor(const QColor &color);
    // Icons at a size in design units (scaled like widths).
    void setPlaceholderIcon(AppIcon icon, const QColor &color, double designSize);
    void setErrorIcon(AppIcon icon, const QColor &color, double designSize);
    void setSpinnerColor(const QColor &color);

Q_SIGNALS:
    void statusChanged(NetworkImageView::Status status);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct IconSpec
    {
        AppIcon icon;
        QColor color;
        double designSize;
    };

    void setStatus(Status status);
    QCoro::Task<> fetch(quint64 generation, QUrl url, QSize decodeSize, DecodeFit fit);
    void placeSpinner();

    QString m_address;
    QSize m_decodeSize;
    DecodeFit m_decodeFit = DecodeFit::cover;
    Status m_status = Status::placeholder;
    QImage m_image;
    quint64 m_generation = 0;
    BoxFit m_fit = BoxFit::cover;
    double m_radius = 0;
    QColor m_background = Qt::transparent;
    IconSpec m_placeholder;
    IconSpec m_error;
    ProgressSpinner *m_spinner;
};
