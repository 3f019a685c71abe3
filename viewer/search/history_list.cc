/*
 * Keeps the search history in Settings: Load reads entries key by key until the first empty value
 * and restores the last text. Add, Select and SetEditText change the list and the selection in
 * memory only. Save writes the entries back and blanks stored keys beyond them. Load must set a
 * section before Save stores anything; without a key prefix too, Add only appends.
 */
#include "viewer/search/history_list.h"

#include "common/platform/settings.h"
#include "viewer/search/text_case.h"

namespace qb {

namespace {

// Text made only of blanks gives an empty string; " ab " trimmed of spaces gives "ab".
std::string Trim(const std::string& text, const char* blanks) {
  size_t first = text.find_first_not_of(blanks);
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

constexpr char kSpaces[] = " ";
constexpr char kWhiteSpace[] = " \t\n\v\f\r";

}  // namespace

// Fallback order: the explicit last-text key, then the key prefix itself, then "Last". With prefix
// "HistoryCombo" and no last-text key the key is "HistoryCombo".
std::string HistoryList::LastTextKey() const {
  if (!lastTextKey.empty()) return lastTextKey;
  if (!keyPrefix.empty()) return keyPrefix;
  return "Last";
}

int HistoryList::FindExact(int from, const std::string& text) const {
  for (int i = from; i < static_cast<int>(entries.size()); ++i) {
    if (EqualIgnoringCase(entries[i], text)) return i;
  }
  return -1;
}

void HistoryList::SetEditText(const std::string& text) {
  editText = text;
  selection = -1;
}

void HistoryList::Select(int index) {
  if (index < 0 || index >= static_cast<int>(entries.size())) {
    selection = -1;
    return;
  }
  selection = index;
  editText = entries[index];
}

std::string HistoryList::Load(const std::string& newSection, const std::string& newKeyPrefix,
                              bool newKeepLastText, const std::string& newLastTextKey) {
  if (newSection.empty()) return std::string();
  section = newSection;
  keyPrefix = newKeyPrefix;
  keepLastText = newKeepLastText;
  lastTextKey = newLastTextKey;

  entries.clear();
  selection = -1;
  std::string value;
  // A maximum of zero or less means no limit besides kLastRemovableIndex; the default of 10 reads
  // keys 0 to 9.
  for (int i = 0; i <= kLastRemovableIndex && (maximumEntries <= 0 || i < maximumEntries); ++i) {
    value = settings->GetString(section, EntryKey(i), std::string());
    if (value.empty()) break;
    entries.push_back(value);
  }
  if (keepLastText) {
    value = settings->GetString(section, LastTextKey(), std::string());
    if (!value.empty()) {
      int row = FindExact(0, value);
      if (row >= 0) {
        Select(row);
      } else {
        SetEditText(value);
      }
    }
  }
  return value;
}

void HistoryList::Add(const std::string& text) {
  if (section.empty() || keyPrefix.empty()) {
    entries.push_back(text);
    return;
  }
  std::string entry = Trim(text, kSpaces);
  // Inserting first and then searching from row 1 finds the older copy. With {"Foo","bar"}, adding
  // "foo" gives {"foo","Foo","bar"}, then row 1 is erased, leaving {"foo","bar"}.
  entries.insert(entries.begin(), entry);
  int older = FindExact(1, entry);
  if (older >= 0) entries.erase(entries.begin() + older);
  // The list is cut only after the duplicate is removed, so re-adding an old text never pushes a
  // different entry out.
  if (maximumEntries > 0 && static_cast<int>(entries.size()) > maximumEntries) {
    entries.resize(maximumEntries);
  }
  Select(0);
}

void HistoryList::Save(bool takeCurrentText) {
  if (section.empty()) return;
  if (takeCurrentText) {
    std::string text = Trim(editText, kWhiteSpace);
    if (!text.empty()) Add(text);
  }
  int index = 0;
  for (; index < static_cast<int>(entries.size()); ++index) {
    settings->WriteString(section, EntryKey(index), entries[index]);
  }
  // Settings cannot delete a value; an empty one reads as missing, which
  // ends the list for Load just as a removed one does.
  for (; index <= kLastRemovableIndex; ++index) {
    // The loop stops at the first value that is already empty. A list that shrank from 8 to 5
    // entries blanks keys 5 to 7, then stops at key 8.
    if (settings->GetString(section, EntryKey(index), std::string()).empty()) break;
    settings->WriteString(section, EntryKey(index), std::string());
  }
  // The edit text is stored as typed, untrimmed, even when takeCurrentText added a trimmed copy.
  if (keepLastText) settings->WriteString(section, LastTextKey(), editText);
}

}  // namespace qb
