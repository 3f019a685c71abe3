// CHistoryCombo: an editable combo box that remembers the texts typed into
// it in the per-user settings. The HistoryList holds the entries, the
// selection and the edit text; this class keeps the widget and the list in
// step: before each operation the list takes what the reader did in the
// widget, afterwards the widget shows the list.
//
// The search dialog loads it with section "SettingsHistoryCombo" and key
// prefix "HistoryCombo": entries under "HistoryCombo0" to "HistoryCombo9",
// the last text typed under "HistoryCombo".
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "common/platform/settings.h"
#include "viewer/search/history_list.h"

namespace qb {

class CHistoryCombo {
 public:
  // combo must have an entry and no sorting; it stays owned by its window
  // and must outlive this object.
  CHistoryCombo(GtkComboBoxText* combo, Settings settings);
  CHistoryCombo(const CHistoryCombo&) = delete;
  CHistoryCombo& operator=(const CHistoryCombo&) = delete;

  // Reads the stored entries into the list and, with keepLastText, selects
  // the last text typed (or puts it in the edit field). Nothing without a
  // section. Answers the last value read.
  std::string Load(const std::string& section, const std::string& keyPrefix,
                   bool keepLastText = true, const std::string& lastTextKey = std::string());
  // Puts text at the top (see HistoryList::Add).
  void Add(const std::string& text);
  // Stores the list, first adding the edit field's text when asked.
  void Save(bool takeCurrentText);

  // The edit field's text.
  std::string Text() const;
  // The rows of the drop-down list, top first.
  std::vector<std::string> Rows() const;
  const HistoryList& List() const { return list; }

 private:
  // What the reader did in the widget: a picked row, or typed text.
  void TakeWidgetState();
  // Rows from the list, then its selection or its edit text.
  void ShowList();

  GtkComboBoxText* combo;
  Settings settings;
  HistoryList list{&settings};
};

}  // namespace qb
