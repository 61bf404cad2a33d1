#pragma once

#include "kit/pdf/pdf_preview_request.h"

class QDialog;
class QWidget;

// The print preview lives in a library of its own beside the executable (vortelan_pdf_preview),
// loaded the first time a preview is asked for, so Qt PDF is not loaded with the program.
namespace pdf::PreviewModule {

// Loads the module once; true when it is there. Safe to call from any thread (the first call
// does the loading, which is better done off the user-interface thread).
bool load();

// A new preview dialog owned by `parent`; nullptr when the module cannot be loaded.
QDialog *create(const PreviewRequest &request, QWidget *parent);

} // namespace pdf::PreviewModule
