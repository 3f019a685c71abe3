/*
 * Decides whether Word counts as installed by asking GIO for a default application for the Word
 * MIME type. The Word and PDF preparation calls change nothing and return fixed results.
 */
#include "viewer/documents/documents.h"

#include <gio/gio.h>

#include "common/platform/glib_ptr.h"
#include "common/platform/prompt.h"

namespace qb {

bool IsWordInstalled() {
  GCharPtr type(g_content_type_from_mime_type("application/msword"));
  // Null means GIO knows no content type for this MIME type, so no application can be found.
  if (type == nullptr) return false;
  GObjectPtr<GAppInfo> app(g_app_info_get_default_for_type(type.get(), FALSE));
  return app != nullptr;
}

bool CheckWordInstalled() {
  if (IsWordInstalled()) return true;
  // Shown with no title and only an OK button.
  CurrentPrompt().Ask(kWordNotInstalled, std::string(), PromptButtons::kOk, PromptIcon::kNone);
  return false;
}

bool PrepareWord(bool* wordFlagsRemoved, uint32_t* /*wordFlagsValue*/) {
  *wordFlagsRemoved = false;
  return IsWordInstalled();
}

bool RestoreWord(uint32_t /*wordFlagsValue*/) { return true; }

bool PreparePdf(bool* pdfMimeSet5, bool* pdfAboutSet5, bool* pdfMimeSet6, bool* pdfAboutSet6) {
  *pdfMimeSet5 = *pdfAboutSet5 = *pdfMimeSet6 = *pdfAboutSet6 = false;
  return false;
}

void RestorePdf(bool /*pdfAboutSet5*/, bool /*pdfAboutSet6*/) {}

void CloseReaderControls(GtkWidget* /*viewWindow*/) {}

}  // namespace qb
