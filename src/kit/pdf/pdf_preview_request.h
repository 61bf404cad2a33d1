#pragma once

// What the application hands the print preview module (src/modules/pdf_preview), which is loaded
// at run time: this header is all the two share, so it holds nothing but Qt Core and Gui types.

#include <QByteArray>
#include <QString>

#include <functional>

class QDialog;
class QObject;
class QPagedPaintDevice;
class QThread;
class QWidget;

namespace pdf {

struct PreviewRequest
{
    // The document's PDF file read by prepare() (below): the preview draws its pages from it.
    // The dialog takes it over.
    QObject *pages = nullptr;
    // The print job's name, proposed in the print dialog.
    QString jobName;
    // Draws the document onto a printer whose pages are the area inside its margins. Called on
    // a worker thread, so it holds everything it uses by value; false when it failed.
    std::function<bool(QPagedPaintDevice &printer)> print;
};

// The module's entry points.
// Reads a PDF file's bytes and the size of every page, on a worker thread, into an object handed
// over to `target` (the user-interface thread), so the preview opens without reading the file on
// that thread; nullptr when the bytes are no PDF. Whoever holds it and does not hand it to a
// preview deletes it, on the target thread.
inline constexpr const char *preparePreviewSymbol = "vortelanPreparePdfPreview";
using PreparePreview = QObject *(*)(const QByteArray &pdf, QThread *target);
// A new preview dialog of `request`, owned by `parent`. The dialog finishes Accepted after the
// document went to the printer, Rejected when closed, and with printFailed when printing failed.
inline constexpr int printFailed = 2;
inline constexpr const char *createPreviewSymbol = "vortelanCreatePdfPreview";
using CreatePreview = QDialog *(*)(const PreviewRequest &request, QWidget *parent);

} // namespace pdf
