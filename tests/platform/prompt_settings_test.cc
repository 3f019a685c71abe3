/*
 * Checks that ScopedPrompt makes a ScriptedPrompt the CurrentPrompt, that the prompt answers from
 * its queue and records every message, and that a nested scope hands messages back to the outer
 * prompt when it ends. The Settings tests point XDG_CONFIG_HOME at a temporary directory so the
 * ini file is written there. They then read values back, sometimes through a new Settings object,
 * and check that escaping keeps awkward text intact.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/platform/prompt.h"
#include "common/platform/settings.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

TEST(PromptTest, ScriptedPromptRecordsAndAnswersInOrder) {
  ScriptedPrompt scripted;
  scripted.answers = {PromptAnswer::kNo};
  ScopedPrompt scope(&scripted);
  // The queued kNo is used up by this first question.
  EXPECT_EQ(CurrentPrompt().Ask("Continue?", "EBook", PromptButtons::kYesNo, PromptIcon::kQuestion),
            PromptAnswer::kNo);
  // Once the queue is empty the first button answers.
  EXPECT_EQ(CurrentPrompt().Ask("Again?", "", PromptButtons::kYesNo, PromptIcon::kQuestion),
            PromptAnswer::kYes);
  // ShowMessage also goes through the current prompt and becomes the third recorded message, with
  // an error icon and an OK button.
  ShowMessage("Broken");
  ASSERT_EQ(scripted.messages.size(), 3u);
  EXPECT_EQ(scripted.messages[0].text, "Continue?");
  EXPECT_EQ(scripted.messages[0].caption, "EBook");
  EXPECT_EQ(scripted.messages[2].icon, PromptIcon::kError);
  EXPECT_EQ(scripted.messages[2].buttons, PromptButtons::kOk);

  // A prompt installed inside the scope takes the messages until its own
  // scope ends; then the outer one has them again.
  {
    ScriptedPrompt inner;
    ScopedPrompt inner_scope(&inner);
    ShowMessage("Inner");
    EXPECT_EQ(inner.messages.size(), 1u);
  }
  ShowMessage("Outer");
  ASSERT_EQ(scripted.messages.size(), 4u);
  EXPECT_EQ(scripted.messages[3].text, "Outer");
}

TEST(SettingsTest, ValuesSurviveANewObjectAndFallBackWhenMissing) {
  test::TempDir dir;
  // The settings file lands under this directory, named after the constructor argument with .ini
  // added.
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  {
    Settings settings("Brindlewick Co./quillbind");
    EXPECT_EQ(settings.FilePath(), dir.path() + "/Brindlewick Co./quillbind.ini");
    // Before anything is written, the default is returned.
    EXPECT_EQ(settings.GetInt("Options", "Compression", 3), 3);
    ASSERT_TRUE(settings.WriteString("Options", "PageExtentions", "html;htm;a b"));
    ASSERT_TRUE(settings.WriteInt("Options", "Compression", 1));
  }
  // A fresh object reads the same file, so the values must have been stored on disk and not only
  // in memory.
  Settings again("Brindlewick Co./quillbind");
  EXPECT_EQ(again.GetString("Options", "PageExtentions", ""), "html;htm;a b");
  EXPECT_EQ(again.GetInt("Options", "Compression", 3), 1);
  // The key exists only in another section, so the default applies.
  EXPECT_EQ(again.GetString("Other", "PageExtentions", "none"), "none");
  // Clearing the variable keeps it from leaking into later tests.
  unsetenv("XDG_CONFIG_HOME");
}

TEST(SettingsTest, LineBreaksBlanksAndBackslashesSurviveWithoutHarmingOtherValues) {
  test::TempDir dir;
  setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
  Settings settings("Corvane Ltd./EBooks/1_2");
  // Leading blanks, a newline, a tab, a backslash and a trailing CR LF must all survive writing
  // and reading back.
  const std::string tricky = "  two\nlines\tand a \\ backslash\r\n";
  ASSERT_TRUE(settings.WriteString("SettingsHistoryCombo", "HistoryCombo0", tricky));
  ASSERT_TRUE(settings.WriteInt("Options", "LastPageViewed", 7));
  EXPECT_EQ(settings.GetString("SettingsHistoryCombo", "HistoryCombo0", ""), tricky);
  EXPECT_EQ(settings.GetInt("Options", "LastPageViewed", -1), 7);
  // A value written by hand with a lone backslash still reads as written.
  test::WriteFileText(settings.FilePath(), "[Options]\nLastProject=C:\\books\\x\nRaw=a\\qb\n");
  // Backslashes in a value written by hand, rather than by WriteString, come back exactly as they
  // stand in the file.
  EXPECT_EQ(settings.GetString("Options", "LastProject", ""), "C:\\books\\x");
  EXPECT_EQ(settings.GetString("Options", "Raw", ""), "a\\qb");
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace qb
