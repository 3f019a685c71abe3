// The GTK side of Prompt: every message is a modal GtkMessageDialog over the
// program's main window (when it has one).
#pragma once

#include <gtk/gtk.h>

#include "common/platform/prompt.h"

namespace qb {

class GtkPrompt : public Prompt {
 public:
  GtkPrompt() = default;
  GtkPrompt(const GtkPrompt&) = delete;
  GtkPrompt& operator=(const GtkPrompt&) = delete;

  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptButtons buttons,
                   PromptIcon icon) override;

  // The window that dialogs are modal to; null for none. Not owned: the
  // caller clears it before the window goes away.
  void SetParent(GtkWindow* parent) { parent_ = parent; }

 private:
  GtkWindow* parent_ = nullptr;
};

// The answer that a dialog's response stands for. Closing the dialog
// without a button counts as No for Yes/No questions and as Cancel where
// there is a Cancel button.
PromptAnswer AnswerForResponse(int response, PromptButtons buttons);

}  // namespace qb
