/*
 * Tests HistoryList, the search dialog's list of past texts, kept in Settings as numbered keys
 * under a section plus a key for the last text. Each test points the config directory at a fresh
 * temporary folder before creating Settings, so every test starts with an empty store. Type
 * mirrors the dialog by setting the edit text and then saving with the text taken. The tests check
 * order, trimming, case-insensitive replacement of repeats, the ten-entry limit, how Load reads
 * back and selects, and how the optional Load arguments choose keys.
 */
#include "viewer/search/history_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/platform/settings.h"
#include "tests/support/test_files.h"

namespace qb {
namespace {

using Entries = std::vector<std::string>;

// Names the settings file: SetUp checks that it lies in the temporary folder as this key followed
// by ".ini".
constexpr char kBookKey[] = "Corvane Ltd./EBooks/1_2";

// Points the settings at a fresh folder for as long as it lives; declared
// before the Settings that must see it.
class ScopedConfigHome {
 public:
  // Overwrites any existing value; the destructor unsets the variable and does not restore an
  // earlier value.
  ScopedConfigHome() { setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1); }
  ~ScopedConfigHome() { unsetenv("XDG_CONFIG_HOME"); }
  const std::string& path() const { return dir.path(); }

 private:
  test::TempDir dir;
};

class HistoryListTest : public ::testing::Test {
 protected:
  // Asserting the path guarantees that no test writes outside the temporary folder.
  void SetUp() override { ASSERT_EQ(settings.FilePath(), config.path() + "/" + kBookKey + ".ini"); }

  // What the search dialog does: load, type, save with the text taken.
  static void Type(HistoryList* history, const std::string& text) {
    history->SetEditText(text);
    // Passing true adds the edit text to the list before the list and last text are stored.
    history->Save(true);
  }
  std::string Stored(const std::string& name) {
    // "<missing>" distinguishes an absent key from a key stored as empty.
    return settings.GetString(kSearchHistorySection, name, "<missing>");
  }

  // Members are constructed in declaration order, so the environment variable is set before
  // settings reads it.
  ScopedConfigHome config;
  Settings settings{kBookKey};
};

TEST_F(HistoryListTest, NewestFirstAndRepeatsMoveUpInTheirNewForm) {
  HistoryList history(&settings);
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  struct Step {
    std::string typed;
    Entries entries;
  } steps[] = {
      {"cat", {"cat"}},
      {"dog", {"dog", "cat"}},
      {"  bird  ", {"bird", "dog", "cat"}},
      {"CAT", {"CAT", "bird", "dog"}},
      {"\tdog or cat\n", {"dog or cat", "CAT", "bird", "dog"}},
      {"Dog", {"Dog", "dog or cat", "CAT", "bird"}},
      {"   ", {"Dog", "dog or cat", "CAT", "bird"}},
  };
  // Repeats compare without regard to case and take the newly typed form. For example, "CAT"
  // removes "cat" and goes to the front. Text is trimmed, so "   " becomes empty and adds nothing.
  for (const Step& step : steps) {
    Type(&history, step.typed);
    EXPECT_EQ(history.Entries(), step.entries) << step.typed;
  }
}

TEST_F(HistoryListTest, NeverMoreThanTenAndTheOldestGoes) {
  HistoryList history(&settings);
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  // Twelve entries are added, so word0 and word1 fall off the end and word11 through word2 remain.
  for (int i = 0; i < 12; ++i) Type(&history, "word" + std::to_string(i));
  Entries expected;
  for (int i = 11; i >= 2; --i) expected.push_back("word" + std::to_string(i));
  EXPECT_EQ(history.Entries(), expected);
  // Moving an entry up keeps ten.
  Type(&history, "WORD5");
  ASSERT_EQ(history.Entries().size(), 10u);
  EXPECT_EQ(history.Entries()[0], "WORD5");
  EXPECT_EQ(history.Entries()[9], "word2");
  EXPECT_EQ(history.Selection(), 0);
  EXPECT_EQ(history.EditText(), "WORD5");
}

TEST_F(HistoryListTest, StoredUnderTheDialogsNamesAndReadBack) {
  {
    HistoryList history(&settings);
    history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
    Type(&history, "cat");
    Type(&history, "  dog or bird ");
  }
  // Index 0 holds the newest entry.
  EXPECT_EQ(Stored("HistoryCombo0"), "dog or bird");
  EXPECT_EQ(Stored("HistoryCombo1"), "cat");
  EXPECT_EQ(Stored("HistoryCombo2"), "<missing>");
  // The last text is the edit field's, which the added entry filled.
  EXPECT_EQ(Stored("HistoryCombo"), "dog or bird");

  HistoryList again(&settings);
  // Load returns the stored last text, and that text selects entry 0.
  EXPECT_EQ(again.Load(kSearchHistorySection, kSearchHistoryKeyPrefix), "dog or bird");
  EXPECT_EQ(again.Entries(), (Entries{"dog or bird", "cat"}));
  EXPECT_EQ(again.Selection(), 0);
  EXPECT_EQ(again.EditText(), "dog or bird");
}

TEST_F(HistoryListTest, LoadStopsAtTheFirstGapAndTheMaximum) {
  settings.WriteString(kSearchHistorySection, "HistoryCombo0", "a");
  settings.WriteString(kSearchHistorySection, "HistoryCombo1", "b");
  // Nothing is stored under index 2, so loading stops after "b".
  settings.WriteString(kSearchHistorySection, "HistoryCombo3", "after the gap");
  HistoryList history(&settings);
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  EXPECT_EQ(history.Entries(), (Entries{"a", "b"}));

  // Fourteen keys are stored, but Load keeps only the first ten, w0 through w9.
  for (int i = 0; i < 14; ++i) {
    settings.WriteString(kSearchHistorySection, "HistoryCombo" + std::to_string(i),
                         "w" + std::to_string(i));
  }
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  ASSERT_EQ(history.Entries().size(), 10u);
  EXPECT_EQ(history.Entries().back(), "w9");
}

TEST_F(HistoryListTest, LastTextSelectsItsEntryIgnoringCaseOrFillsTheEditField) {
  settings.WriteString(kSearchHistorySection, "HistoryCombo0", "cat");
  settings.WriteString(kSearchHistorySection, "HistoryCombo1", "Dog");
  settings.WriteString(kSearchHistorySection, "HistoryCombo", "DOG");
  HistoryList history(&settings);
  EXPECT_EQ(history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix), "DOG");
  // "DOG" matches "Dog" without regard to case, so entry 1 is selected and the edit text takes the
  // entry's form.
  EXPECT_EQ(history.Selection(), 1);
  EXPECT_EQ(history.EditText(), "Dog");

  settings.WriteString(kSearchHistorySection, "HistoryCombo", "half typed  ");
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  // With no matching entry, the selection is -1 and the edit text keeps the stored text untrimmed.
  EXPECT_EQ(history.Selection(), -1);
  EXPECT_EQ(history.EditText(), "half typed  ");
}

TEST_F(HistoryListTest, ShorterListRemovesTheStoredEntriesBeyondIt) {
  for (int i = 0; i < 10; ++i) {
    settings.WriteString(kSearchHistorySection, "HistoryCombo" + std::to_string(i),
                         "w" + std::to_string(i));
  }
  HistoryList history(&settings);
  history.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  // With a maximum of 3, adding "new" leaves w0 and w1 behind it.
  history.SetMaximumEntries(3);
  Type(&history, "new");
  EXPECT_EQ(history.Entries(), (Entries{"new", "w0", "w1"}));

  HistoryList again(&settings);
  again.Load(kSearchHistorySection, kSearchHistoryKeyPrefix);
  EXPECT_EQ(again.Entries(), (Entries{"new", "w0", "w1"}));
  // Saving the shorter list deleted the stored keys from index 3 through 9.
  for (int i = 3; i < 10; ++i) {
    EXPECT_EQ(settings.GetString(kSearchHistorySection, "HistoryCombo" + std::to_string(i), ""),
              "");
  }
}

TEST_F(HistoryListTest, WithoutASectionNothingIsStored) {
  HistoryList history(&settings);
  // An empty section makes Load return "", and Save(true) then neither adds nor stores anything.
  EXPECT_EQ(history.Load("", kSearchHistoryKeyPrefix), "");
  Type(&history, "cat");
  EXPECT_EQ(history.Entries(), Entries{});
  history.Add(" cat ");
  history.Add(" cat ");
  // Without a section Add only appends, untrimmed.
  EXPECT_EQ(history.Entries(), (Entries{" cat ", " cat "}));
  EXPECT_EQ(Stored("HistoryCombo0"), "<missing>");
}

TEST_F(HistoryListTest, LastTextKeyDefaults) {
  HistoryList named(&settings);
  // The fourth argument names the key for the last text.
  named.Load("S", "P", true, "LastSearch");
  Type(&named, "one");
  EXPECT_EQ(settings.GetString("S", "LastSearch", ""), "one");

  HistoryList unnamed(&settings);
  // Omitting the last-text name stores it under "Last". Save(false) writes the edit text without
  // adding it to the list.
  unnamed.Load("T", "", true);
  unnamed.SetEditText("two");
  unnamed.Save(false);
  EXPECT_EQ(settings.GetString("T", "Last", ""), "two");

  HistoryList forgetful(&settings);
  // Passing false leaves the last text unstored, while the entries are still stored under the
  // prefix.
  forgetful.Load("U", "P", false);
  Type(&forgetful, "three");
  EXPECT_EQ(settings.GetString("U", "P0", ""), "three");
  EXPECT_EQ(settings.GetString("U", "P", "<missing>"), "<missing>");
}

}  // namespace
}  // namespace qb
