#include "core/widgets/camera_module.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibrary>

namespace {

using Available = bool (*)();
using Create = QDialog *(*)(QWidget *);

struct Module
{
    Available available = nullptr;
    Create create = nullptr;
};

const Module &module()
{
    // Looked for beside the executable only, never on a search path.
    static const Module loaded = [] {
        Module m;
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/vortelan_camera"));
        if (!library.load()) {
            qWarning("camera: the camera module could not be loaded: %s", qPrintable(library.errorString()));
            return m;
        }
        m.available = reinterpret_cast<Available>(library.resolve("vortelanCameraAvailable"));
        m.create = reinterpret_cast<Create>(library.resolve("vortelanCreateCameraDialog"));
        if (!m.available || !m.create)
            m = Module{};
        return m;  // the library stays loaded for the rest of the process
    }();
    return loaded;
}

} // namespace

namespace CameraModule {

bool available()
{
    return module().available && module().available();
}

QDialog *createDialog(QWidget *owner)
{
    return module().create ? module().create(owner) : nullptr;
}

} // namespace CameraModule
