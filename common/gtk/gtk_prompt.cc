/*
 * Maps a Prompt request onto a GtkMessageDialog: the icon picks the message type, and the buttons
 * set both the button row and the default response. Ask runs the dialog modally and destroys it.
 * It then turns the GTK response code into a PromptAnswer through AnswerForResponse, which needs
 * no dialog and can be called on its own.
 */
#include "common/gtk/gtk_prompt.h"

namespace qb {

namespace {

// kNone and any value not listed fall through to GTK_MESSAGE_OTHER, the type that shows no icon.
GtkMessageType MessageType(PromptIcon icon) {
  switch (icon) {
    case PromptIcon::kError:
      return GTK_MESSAGE_ERROR;
    case PromptIcon::kWarning:
      return GTK_MESSAGE_WARNING;
    case PromptIcon::kQuestion:
      return GTK_MESSAGE_QUESTION;
    case PromptIcon::kInformation:
      return GTK_MESSAGE_INFO;
    case PromptIcon::kNone:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

// Each case also sets the default response, the one Enter activates: OK where there is one,
// otherwise Yes. A value not listed adds no buttons at all.
void AddButtons(GtkDialog* dialog, PromptButtons buttons) {
  switch (buttons) {
    case PromptButtons::kOk:
      gtk_dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
      gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
      break;
    case PromptButtons::kOkCancel:
      gtk_dialog_add_button(dialog, "_OK", GTK_RESPONSE_OK);
      gtk_dialog_add_button(dialog, "_Cancel", GTK_RESPONSE_CANCEL);
      gtk_dialog_set_default_response(dialog, GTK_RESPONSE_OK);
      break;
    case PromptButtons::kYesNo:
      gtk_dialog_add_button(dialog, "_Yes", GTK_RESPONSE_YES);
      gtk_dialog_add_button(dialog, "_No", GTK_RESPONSE_NO);
      gtk_dialog_set_default_response(dialog, GTK_RESPONSE_YES);
      break;
    case PromptButtons::kYesNoCancel:
      gtk_dialog_add_button(dialog, "_Yes", GTK_RESPONSE_YES);
      gtk_dialog_add_button(dialog, "_No", GTK_RESPONSE_NO);
      gtk_dialog_add_button(dialog, "_Cancel", GTK_RESPONSE_CANCEL);
      gtk_dialog_set_default_response(dialog, GTK_RESPONSE_YES);
      break;
  }
}

}  // namespace

// The four button responses map one to one. Any other code, such as the delete-event sent by
// Escape or the close button, falls to the second switch. For example, kYesNo gives kNo, kOkCancel
// gives kCancel, and kOk gives kOk.
PromptAnswer AnswerForResponse(int response, PromptButtons buttons) {
  switch (response) {
    case GTK_RESPONSE_YES:
      return PromptAnswer::kYes;
    case GTK_RESPONSE_NO:
      return PromptAnswer::kNo;
    case GTK_RESPONSE_OK:
      return PromptAnswer::kOk;
    case GTK_RESPONSE_CANCEL:
      return PromptAnswer::kCancel;
    default:
      break;
  }
  // Closed with Escape or the window's close button.
  switch (buttons) {
    case PromptButtons::kOk:
      return PromptAnswer::kOk;
    case PromptButtons::kYesNo:
      return PromptAnswer::kNo;
    case PromptButtons::kOkCancel:
    case PromptButtons::kYesNoCancel:
      break;
  }
  return PromptAnswer::kCancel;
}

PromptAnswer GtkPrompt::Ask(const std::string& text, const std::string& caption,
                            PromptButtons buttons, PromptIcon icon) {
  // The text is shown as given: "%s" keeps a '%' in it from being read as a
  // format directive.
  GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, MessageType(icon),
                                             GTK_BUTTONS_NONE, "%s", text.c_str());
  AddButtons(GTK_DIALOG(dialog), buttons);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  // gtk_dialog_run blocks in a nested main loop until a response comes. The response is a plain
  // int, so it stays usable after the dialog is destroyed on the next line.
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return AnswerForResponse(response, buttons);
}

}  // namespace qb
