#pragma once

#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pdf {

// Opens Qt's print preview of the document over `parent`, window-modal and never with exec(),
// proposing A4 and `jobName` as the print job's name, and completes when the dialog has closed
// (whether anything was printed is not reported). The pages are drawn again for whatever page
// format the user picks, scaled to fit it. The document is laid out on a worker thread first, so
// a document that cannot be laid out fails before any dialog opens. Throws PdfError; a dialog
// closed because its parent went away just completes.
QCoro::Task<void> previewAndPrint(PdfDocument document, QString jobName, QPointer<QWidget> parent);

} // namespace pdf
