#pragma once

class QDialog;
class QWidget;

// The camera capture dialog lives in a library of its own beside the executable
// (vortelan_camera), loaded the first time it is asked for. Its dialog is accepted with the frame
// in its "capturedImage" property, or says in "errorText" why the camera failed.
namespace CameraModule {

// Whether the module loads and sees a camera.
bool available();

// A new capture dialog for the preferred camera, owned by `owner`; nullptr without a camera or
// when the module cannot be loaded.
QDialog *createDialog(QWidget *owner);

} // namespace CameraModule
