// The list behind the search dialog's history combo: the last texts
// searched for, newest first, kept in the per-book settings. The combo
// widget shows Entries() and the edit field's text, and hands the typed
// text back through SetEditText before it saves.
//
// Entry n is stored under the key prefix followed by n ("HistoryCombo0" to
// "HistoryCombo9"); the last text typed under the last-text key.
#pragma once

#include <string>
#include <vector>

namespace qb {

class Settings;

// Where the search dialog keeps its history.
inline constexpr char kSearchHistorySection[] = "SettingsHistoryCombo";
inline constexpr char kSearchHistoryKeyPrefix[] = "HistoryCombo";

class HistoryList {
 public:
  static constexpr int kDefaultMaximumEntries = 10;
  // Stored values beyond the list are removed up to this index at most.
  static constexpr int kLastRemovableIndex = 999;

  // settings must outlive the list.
  explicit HistoryList(Settings* settings) : settings(settings) {}

  // Reads the stored entries (up to the first missing one, at most the
  // maximum) in place of the current ones and, with keepLastText, the last
  // text: it selects the entry equal to it, case ignored, or else becomes
  // the edit text. Does nothing when section is empty. Answers the last
  // value read.
  std::string Load(const std::string& section, const std::string& keyPrefix,
                   bool keepLastText = true, const std::string& lastTextKey = std::string());
  // Puts text (spaces trimmed) at the top, drops an older entry equal to it
  // when case is ignored (the newest spelling wins) and any entries beyond
  // the maximum, and selects the top. Without section or key prefix it only
  // appends text.
  void Add(const std::string& text);
  // Adds the edit text (white space trimmed, when not empty) if asked, then
  // stores the list, removes the stored entries beyond it and, with
  // keepLastText, stores the edit text as typed. Does nothing without a
  // section.
  void Save(bool takeCurrentText);

  const std::vector<std::string>& Entries() const { return entries; }
  // The selected row, or -1.
  int Selection() const { return selection; }
  const std::string& EditText() const { return editText; }
  // What the reader typed: no row is selected any more.
  void SetEditText(const std::string& text);
  // Selects a row, which fills the edit field; an index out of range only
  // clears the selection.
  void Select(int index);

  int MaximumEntries() const { return maximumEntries; }
  void SetMaximumEntries(int maximum) { maximumEntries = maximum; }

 private:
  // The value name under which the last text typed is kept.
  std::string LastTextKey() const;
  std::string EntryKey(int index) const { return keyPrefix + std::to_string(index); }
  // The first row at or after from that equals text, case ignored; -1 if none.
  int FindExact(int from, const std::string& text) const;

  Settings* settings;
  std::string section;
  std::string keyPrefix;
  std::string lastTextKey;
  bool keepLastText = true;
  int maximumEntries = kDefaultMaximumEntries;

  std::vector<std::string> entries;
  int selection = -1;
  std::string editText;
};

}  // namespace qb
