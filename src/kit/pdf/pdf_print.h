#pragma once

#include "kit/pdf/pdf_document.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace pdf {

// Opens the print preview of the document over `parent`, window-modal and never with exec(), and
// completes when it has closed (whether anything was printed is not reported). The document is
// laid out and written off the user-interface thread first, so a document that cannot be laid
// out fails before any preview opens; the preview then draws only the pages that come into view,
// off that thread too. Its print button opens the system print dialog proposing A4, 2 cm margins
// and `jobName` as the job's name, and prints the document onto whatever format is picked (on a
// worker thread). The preview is a module loaded on first use (Qt PDF stays out of the program's
// start-up). Opened over a page of a Navigator, it closes with the page. `opening`, when set, is
// called as the preview is about to open (the caller's busy state ends). Throws PdfError (also
// when the module cannot be loaded or printing failed); a preview closed because its parent went
// away just completes, and so does a parent gone while the document was prepared.
QCoro::Task<void> previewAndPrint(PdfDocument document, QString jobName, QPointer<QWidget> parent,
                                  std::function<void()> opening = {});
// The same for a document that `build` makes on the worker thread, so that nothing of it is done
// on the user-interface thread: `build` holds everything it uses by value (read what only that
// thread may read, such as the preferences, before). Throws what `build` throws.
QCoro::Task<void> previewAndPrint(std::function<PdfDocument()> build, QString jobName, QPointer<QWidget> parent,
                                  std::function<void()> opening = {});

} // namespace pdf
