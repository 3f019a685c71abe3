/*
 * Tests the GTK prompt in two ways. AnswerForResponse is checked as a plain table from GTK
 * response codes to answers, where a dialog closed without a button maps according to its button
 * set. A live Ask is then answered by a timer callback that finds the visible message dialog,
 * records its text, title and type, and sends a preset response. The live test is skipped when no
 * display is available.
 */
#include "common/gtk/gtk_prompt.h"

#include <gtest/gtest.h>

#include "tests/support/main_loop.h"

namespace qb {
namespace {

TEST(GtkPromptTest, ResponsesMapToAnswers) {
  struct Case {
    int response;
    PromptButtons buttons;
    PromptAnswer answer;
  } cases[] = {
      {GTK_RESPONSE_YES, PromptButtons::kYesNo, PromptAnswer::kYes},
      {GTK_RESPONSE_NO, PromptButtons::kYesNo, PromptAnswer::kNo},
      {GTK_RESPONSE_OK, PromptButtons::kOk, PromptAnswer::kOk},
      {GTK_RESPONSE_CANCEL, PromptButtons::kOkCancel, PromptAnswer::kCancel},
      // Closed without a button.
      {GTK_RESPONSE_DELETE_EVENT, PromptButtons::kYesNo, PromptAnswer::kNo},
      {GTK_RESPONSE_DELETE_EVENT, PromptButtons::kOk, PromptAnswer::kOk},
      {GTK_RESPONSE_DELETE_EVENT, PromptButtons::kYesNoCancel, PromptAnswer::kCancel},
  };
  // The response code is streamed with each failure so that the failing row can be identified.
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerForResponse(c.response, c.buttons), c.answer) << c.response;
  }
}

// What the dialog on screen showed, read while it runs.
struct Seen {
  std::string title;
  std::string text;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  int response = GTK_RESPONSE_NONE;
};

// Runs from the main loop every 20 ms and keeps its source alive until a visible message dialog
// exists, then answers it once and removes itself.
gboolean AnswerDialogCb(gpointer data) {
  auto* seen = static_cast<Seen*>(data);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (!GTK_IS_MESSAGE_DIALOG(item->data) || !gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      continue;
    }
    gchar* text = nullptr;
    // The text property comes back as a new string, freed below, and may be null.
    g_object_get(item->data, "text", &text, "message-type", &seen->type, nullptr);
    seen->text = text != nullptr ? text : "";
    g_free(text);
    seen->title = gtk_window_get_title(GTK_WINDOW(item->data));
    // This response is what makes Ask return, with the answer the test preset.
    gtk_dialog_response(GTK_DIALOG(item->data), seen->response);
    g_list_free(windows);
    return G_SOURCE_REMOVE;
  }
  g_list_free(windows);
  return G_SOURCE_CONTINUE;  // not shown yet
}

TEST(GtkPromptTest, ShowsTheTextAsGivenAndReturnsTheButtonPressed) {
  if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
  GtkPrompt prompt;
  Seen seen;
  seen.response = GTK_RESPONSE_NO;
  // Ask does not return until the dialog is answered, so the answering timer has to be set up
  // before Ask is called.
  g_timeout_add(20, AnswerDialogCb, &seen);
  PromptAnswer answer =
      prompt.Ask("100% sure?\nSecond line", "EBook", PromptButtons::kYesNo, PromptIcon::kError);
  EXPECT_EQ(answer, PromptAnswer::kNo);
  EXPECT_EQ(seen.text, "100% sure?\nSecond line");
  EXPECT_EQ(seen.title, "EBook");
  EXPECT_EQ(seen.type, GTK_MESSAGE_ERROR);
}

}  // namespace
}  // namespace qb
