// The camera module's entry points. The application loads this library only when the user asks
// for the camera, so Qt Multimedia and the sound server's libraries stay out of its start-up.

#include "modules/camera/camera_capture_dialog.h"

extern "C" Q_DECL_EXPORT bool vortelanCameraAvailable()
{
    return !CameraCaptureDialog::preferredDevice().isNull();
}

extern "C" Q_DECL_EXPORT QDialog *vortelanCreateCameraDialog(QWidget *owner)
{
    const QCameraDevice device = CameraCaptureDialog::preferredDevice();
    if (device.isNull())
        return nullptr;
    return new CameraCaptureDialog(device, owner);
}
