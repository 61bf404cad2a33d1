#include "kit/pdf/pdf_preview_module.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibrary>

namespace pdf::PreviewModule {

namespace {

CreatePreview entryPoint()
{
    // Looked for beside the executable only, never on a search path. The library stays loaded
    // for the rest of the process.
    static const CreatePreview create = []() -> CreatePreview {
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/vortelan_pdf_preview"));
        if (!library.load()) {
            qWarning("pdf: the print preview module could not be loaded: %s", qPrintable(library.errorString()));
            return nullptr;
        }
        return reinterpret_cast<CreatePreview>(library.resolve(createPreviewSymbol));
    }();
    return create;
}

} // namespace

bool load()
{
    return entryPoint() != nullptr;
}

QDialog *create(const PreviewRequest &request, QWidget *parent)
{
    const CreatePreview create = entryPoint();
    return create ? create(request, parent) : nullptr;
}

} // namespace pdf::PreviewModule
