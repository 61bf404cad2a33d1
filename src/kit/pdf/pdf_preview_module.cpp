#include "kit/pdf/pdf_preview_module.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLibrary>

namespace pdf::PreviewModule {

namespace {

struct EntryPoints
{
    PreparePreview prepare = nullptr;
    CreatePreview create = nullptr;
};

const EntryPoints &entryPoints()
{
    // Looked for beside the executable only, never on a search path. The library stays loaded
    // for the rest of the process.
    static const EntryPoints loaded = [] {
        EntryPoints points;
        QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/vortelan_pdf_preview"));
        if (!library.load()) {
            qWarning("pdf: the print preview module could not be loaded: %s", qPrintable(library.errorString()));
            return points;
        }
        points.prepare = reinterpret_cast<PreparePreview>(library.resolve(preparePreviewSymbol));
        points.create = reinterpret_cast<CreatePreview>(library.resolve(createPreviewSymbol));
        if (!points.prepare || !points.create)
            points = EntryPoints{};
        return points;
    }();
    return loaded;
}

} // namespace

bool load()
{
    return entryPoints().create != nullptr;
}

QObject *prepare(const QByteArray &pdf, QThread *target)
{
    return entryPoints().prepare ? entryPoints().prepare(pdf, target) : nullptr;
}

QDialog *create(const PreviewRequest &request, QWidget *parent)
{
    return entryPoints().create ? entryPoints().create(request, parent) : nullptr;
}

} // namespace pdf::PreviewModule
