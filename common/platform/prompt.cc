/*
 * Sends messages to the installed Prompt, or to a console fallback that writes to standard error.
 * When nobody answers, the first button counts as chosen, so Yes/No questions get Yes and OK
 * questions get OK.
 */
#include "common/platform/prompt.h"

#include <cstdio>

namespace qb {

Prompt& CurrentPrompt() {
  static ConsolePrompt fallback;
  return Installed<Prompt>::GetOr(fallback);
}

Prompt* SetCurrentPrompt(Prompt* prompt) { return Installed<Prompt>::Set(prompt); }

void ShowMessage(const std::string& text, PromptIcon icon, const std::string& caption) {
  CurrentPrompt().Ask(text, caption, PromptButtons::kOk, icon);
}

PromptAnswer DefaultAnswer(PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::kYesNo:
    case PromptButtons::kYesNoCancel:
      return PromptAnswer::kYes;
    case PromptButtons::kOk:
    case PromptButtons::kOkCancel:
      // kOkCancel falls through to kOk, its first button.
      break;
  }
  return PromptAnswer::kOk;
}

PromptAnswer ScriptedPrompt::Ask(const std::string& text, const std::string& caption,
                                 PromptButtons buttons, PromptIcon icon) {
  messages.push_back({text, caption, buttons, icon});
  // A question with nothing queued is still recorded and then gets the default answer, so a test
  // that queues nothing sees kOk or kYes.
  if (answers.empty()) return DefaultAnswer(buttons);
  PromptAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

PromptAnswer ConsolePrompt::Ask(const std::string& text, const std::string& /*caption*/,
                                PromptButtons buttons, PromptIcon /*icon*/) {
  if (!program_.empty()) std::fprintf(stderr, "%s: ", program_.c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  return DefaultAnswer(buttons);
}

}  // namespace qb
