#pragma once

#include <QCameraDevice>
#include <QDialog>
#include <QImage>

class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QPushButton;

// A live camera view with a capture button. Accepted with the captured frame; rejected when the
// user cancels or the camera fails (errorText() then says why).
class CameraCaptureDialog : public QDialog
{
    Q_OBJECT
    // read by the application through the properties: it only knows QDialog
    Q_PROPERTY(QImage capturedImage READ capturedImage)
    Q_PROPERTY(QString errorText READ errorText)
public:
    explicit CameraCaptureDialog(const QCameraDevice &device, QWidget *parent = nullptr);
    ~CameraCaptureDialog() override;

    QImage capturedImage() const { return m_image; }
    QString errorText() const { return m_error; }

    // The rear camera when there is one, else the default one; a null device without a camera.
    static QCameraDevice preferredDevice();

private:
    void fail(const QString &error);

    QCamera *m_camera;
    QImageCapture *m_capture;
    QMediaCaptureSession *m_session;
    QPushButton *m_shoot;
    QImage m_image;
    QString m_error;
};
