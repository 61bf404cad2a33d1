// The print preview module's entry point. The application loads this library only when a
// preview is first asked for, so Qt PDF stays out of its start-up.

#include "modules/pdf_preview/pdf_preview_dialog.h"

extern "C" Q_DECL_EXPORT QDialog *vortelanCreatePdfPreview(const pdf::PreviewRequest &request, QWidget *parent)
{
    return new PdfPreviewDialog(request, parent);
}
