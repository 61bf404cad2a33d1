#pragma once

// What the application hands the print preview module (src/modules/pdf_preview), which is loaded
// at run time: this header is all the two share, so it holds nothing but Qt Core and Gui types.

#include <QByteArray>
#include <QString>

#include <functional>

class QDialog;
class QPagedPaintDevice;
class QWidget;

namespace pdf {

struct PreviewRequest
{
    // The document's PDF file, already written; the preview draws its pages from these bytes.
    QByteArray pdf;
    // The print job's name, proposed in the print dialog.
    QString jobName;
    // Draws the document onto a printer whose pages are the area inside its margins. Called on
    // a worker thread, so it holds everything it uses by value; false when it failed.
    std::function<bool(QPagedPaintDevice &printer)> print;
};

// The module's entry point: a new preview dialog of `request`, owned by `parent`. The dialog
// finishes Accepted after the document went to the printer, Rejected when closed, and with
// printFailed when printing failed.
inline constexpr int printFailed = 2;
inline constexpr const char *createPreviewSymbol = "vortelanCreatePdfPreview";
using CreatePreview = QDialog *(*)(const PreviewRequest &request, QWidget *parent);

} // namespace pdf
