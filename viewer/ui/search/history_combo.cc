/*
 * Keeps an editable GTK combo box and a HistoryList in step. Each change first copies the widget's
 * picked row or typed text into the list, then lets the list act, and then rebuilds every row from
 * the list and restores its selection or its edit text. Load fills the widget from the settings in
 * the same way.
 */
#include "viewer/ui/search/history_combo.h"

#include "common/gtk/tree_model.h"

namespace qb {

namespace {

GtkEntry* ComboEntry(GtkComboBoxText* combo) {
  return GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo)));
}

}  // namespace

CHistoryCombo::CHistoryCombo(GtkComboBoxText* combo, Settings settings)
    : combo(combo), settings(std::move(settings)) {}

std::string CHistoryCombo::Load(const std::string& section, const std::string& keyPrefix,
                                bool keepLastText, const std::string& lastTextKey) {
  // The history holds the texts that the section and prefix name; without
  // them the combo is left as it is.
  if (section.empty() || keyPrefix.empty()) return std::string();
  std::string last = list.Load(section, keyPrefix, keepLastText, lastTextKey);
  ShowList();
  return last;
}

void CHistoryCombo::Add(const std::string& text) {
  // This runs before the list changes because ShowList clears the widget. Without it, a row the
  // reader picked or text typed since the last rebuild would be lost.
  TakeWidgetState();
  list.Add(text);
  ShowList();
}

void CHistoryCombo::Save(bool takeCurrentText) {
  TakeWidgetState();
  list.Save(takeCurrentText);
  ShowList();
}

std::string CHistoryCombo::Text() const {
  const char* text = gtk_entry_get_text(ComboEntry(combo));
  return text != nullptr ? text : "";
}

std::vector<std::string> CHistoryCombo::Rows() const {
  return ColumnTexts(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)),
                     gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(combo)));
}

void CHistoryCombo::TakeWidgetState() {
  // gtk_combo_box_get_active gives -1 when the entry holds typed text rather than a picked row.
  int active = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
  if (active >= 0) {
    list.Select(active);
  } else {
    list.SetEditText(Text());
  }
}

void CHistoryCombo::ShowList() {
  gtk_combo_box_text_remove_all(combo);
  for (const std::string& entry : list.Entries()) {
    gtk_combo_box_text_append_text(combo, entry.c_str());
  }
  if (list.Selection() >= 0) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), list.Selection());
  } else {
    gtk_entry_set_text(ComboEntry(combo), list.EditText().c_str());
  }
}

}  // namespace qb
