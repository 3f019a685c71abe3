// Word and PDF documents in an e-book. WebKitGTK shows PDF files itself;
// Word documents go to the desktop's application for them. The calls that
// the page view makes around such documents are kept, but on Linux there are
// no reader or Word settings to change, so they change nothing.
#pragma once

#include <cstdint>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace qb {

inline constexpr char kWordNotInstalled[] =
    "As Microsoft Word is not installed on this computer, Microsoft Word documents cannot be "
    "displayed";

// Word counts as installed when the desktop has an application for .doc
// files.
bool IsWordInstalled();
// Says kWordNotInstalled and returns false when Word is not installed.
bool CheckWordInstalled();

// Prepares the desktop for showing a Word document. Nothing needs removing
// here: wordFlagsRemoved stays false. Returns whether Word is installed.
bool PrepareWord(bool* wordFlagsRemoved, uint32_t* wordFlagsValue);
// Puts back what PrepareWord removed: nothing here, always succeeds.
bool RestoreWord(uint32_t wordFlagsValue);
// No PDF reader settings exist to change: every flag stays false and the
// result is false.
bool PreparePdf(bool* pdfMimeSet5, bool* pdfAboutSet5, bool* pdfMimeSet6, bool* pdfAboutSet6);
void RestorePdf(bool pdfAboutSet5, bool pdfAboutSet6);
// WebKit's own PDF viewer has no reader controls to close.
void CloseReaderControls(GtkWidget* viewWindow);

}  // namespace qb
