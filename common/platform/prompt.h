// Prompt: the one way both programs put a message in front of the user.
// The GTK implementation shows a modal message dialog; tests install a
// ScriptedPrompt; command-line tools use a ConsolePrompt.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "common/platform/installed.h"

namespace qb {

enum class PromptButtons { kOk, kOkCancel, kYesNo, kYesNoCancel };
enum class PromptIcon { kNone, kError, kWarning, kQuestion, kInformation };
enum class PromptAnswer { kOk, kCancel, kYes, kNo };

class Prompt {
 public:
  virtual ~Prompt() = default;
  virtual PromptAnswer Ask(const std::string& text, const std::string& caption,
                           PromptButtons buttons, PromptIcon icon) = 0;
};

// The prompt that engine code reports to. Never null: until a program
// installs its own, a ConsolePrompt answers.
Prompt& CurrentPrompt();
// Installs prompt (not owned) and returns the previous one; nullptr restores
// the console prompt.
Prompt* SetCurrentPrompt(Prompt* prompt);

// Shows text with an OK button; the common case.
void ShowMessage(const std::string& text, PromptIcon icon = PromptIcon::kError,
                 const std::string& caption = std::string());

// The answer given when nobody is asked: the first button.
PromptAnswer DefaultAnswer(PromptButtons buttons);

// Records every message and answers from a queue (the default answer once
// the queue is empty).
class ScriptedPrompt : public Prompt {
 public:
  struct Message {
    std::string text;
    std::string caption;
    PromptButtons buttons;
    PromptIcon icon;
  };

  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptButtons buttons,
                   PromptIcon icon) override;

  std::vector<Message> messages;
  std::deque<PromptAnswer> answers;
};

// Writes "program: text" to standard error and gives the default answer.
class ConsolePrompt : public Prompt {
 public:
  explicit ConsolePrompt(std::string program = std::string()) : program_(std::move(program)) {}
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptButtons buttons,
                   PromptIcon icon) override;

 private:
  std::string program_;
};

// Installs a prompt for the life of a scope.
using ScopedPrompt = ScopedInstall<Prompt>;

}  // namespace qb
