/*
 * Shows a live camera picture in a dialog and takes one still from it. The constructor joins
 * camera, image capture and video output through a capture session and connects their outcomes. A
 * captured image is stored before the dialog accepts; an error goes through fail, which stores its
 * text and rejects. Cancel also rejects, but leaves m_error untouched.
 */
#include "modules/camera/camera_capture_dialog.h"

#include <QCamera>
#include <QHBoxLayout>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVideoWidget>

CameraCaptureDialog::CameraCaptureDialog(const QCameraDevice &device, QWidget *parent)
    : QDialog(parent),
      m_camera(new QCamera(device, this)),
      m_capture(new QImageCapture(this)),
      m_session(new QMediaCaptureSession(this)),
      m_shoot(new QPushButton(QStringLiteral("التقاط"), this))
{
    setObjectName(QStringLiteral("camera_capture_dialog"));
    setWindowTitle(QStringLiteral("كاميرا"));
    resize(640, 520);
    auto *video = new QVideoWidget(this);
    video->setMinimumSize(320, 240);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    m_session->setVideoOutput(video);

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    m_shoot->setObjectName(QStringLiteral("camera_shoot"));
    m_shoot->setDefault(true);
    // Stays disabled until the capture object reports that it is ready.
    m_shoot->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_shoot);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(video, 1);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_shoot, &QPushButton::clicked, this, [this] {
        // Disabled at once so a quick second click does not request another picture.
        m_shoot->setEnabled(false);
        m_capture->capture();
    });
    connect(m_capture, &QImageCapture::readyForCaptureChanged, m_shoot, &QPushButton::setEnabled);
    connect(m_capture, &QImageCapture::imageCaptured, this, [this](int, const QImage &image) {
        m_image = image;
        accept();
    });
    connect(m_capture, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString &text) { fail(text); });
    connect(m_camera, &QCamera::errorOccurred, this,
            [this](QCamera::Error, const QString &text) { fail(text); });
    // Started last, so that a ready or error signal sent during the start finds its handler
    // connected.
    m_camera->start();
}

CameraCaptureDialog::~CameraCaptureDialog()
{
    // Runs while the session and video widget, children of the dialog, still exist.
    m_camera->stop();
}

void CameraCaptureDialog::fail(const QString &error)
{
    // The fallback keeps m_error non-empty after a failure, even when the backend gives no text.
    m_error = error.isEmpty() ? QStringLiteral("camera error") : error;
    reject();
}

// Prefers the first back-facing camera, then the system default; with no camera the returned
// device is null.
QCameraDevice CameraCaptureDialog::preferredDevice()
{
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    for (const QCameraDevice &camera : cameras) {
        if (camera.position() == QCameraDevice::BackFace)
            return camera;
    }
    return cameras.isEmpty() ? QCameraDevice() : QMediaDevices::defaultVideoInput();
}
