// CHistoryCombo on a bare editable combo: what it shows after loading, what
// it stores after saving, and how the widget and the stored list meet.
#include "viewer/ui/search/history_combo.h"

#include <gtest/gtest.h>

#include "tests/search_dialog/gui_support.h"
#include "tests/viewer/book_builder.h"

namespace qb {
namespace {

using Rows = std::vector<std::string>;

// Settings key the fixture's Settings object is opened with; every entry these tests store or read
// sits under kSection within it.
constexpr char kKey[] = "Corvane Ltd./EBooks/1_2";
constexpr char kSection[] = "SettingsHistoryCombo";

// Each test gets a new editable text combo and a Settings object over kKey; the history under test
// lives in kSection.
class HistoryComboTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveDisplay()) GTEST_SKIP() << "no display: run under xvfb-run -a";
    // g_object_ref_sink takes the floating reference, so the combo, which never gets a parent
    // window, lives until TearDown drops it.
    combo_ = GTK_COMBO_BOX_TEXT(g_object_ref_sink(gtk_combo_box_text_new_with_entry()));
  }
  void TearDown() override {
    // combo_ stays null when SetUp skipped for lack of a display; otherwise the widget is
    // destroyed first and then the reference from SetUp is dropped.
    if (combo_ != nullptr) {
      gtk_widget_destroy(GTK_WIDGET(combo_));
      g_object_unref(combo_);
    }
  }

  void Store(const std::vector<std::pair<std::string, std::string>>& values) {
    for (const auto& [name, value] : values) settings_.WriteString(kSection, name, value);
  }
  std::string Stored(const std::string& name) const {
    // The "<missing>" default tells an entry that was never written apart from one stored empty.
    return settings_.GetString(kSection, name, "<missing>");
  }
  // The edit field is the entry child that gtk_combo_box_text_new_with_entry puts inside the
  // combo.
  GtkEntry* Entry() const { return GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo_))); }
  int Active() const { return gtk_combo_box_get_active(GTK_COMBO_BOX(combo_)); }

  test::ViewerSandbox sandbox_;
  Settings settings_{kKey};
  GtkComboBoxText* combo_ = nullptr;
};

TEST_F(HistoryComboTest, LoadShowsStoredEntriesAndSelectsTheLastTextIgnoringCase) {
  // Reading stops at the first missing entry.
  Store({{"HistoryCombo0", "lamp"},
         {"HistoryCombo1", "Tides"},
         {"HistoryCombo3", "lost"},
         {"HistoryCombo", "tides"}});
  CHistoryCombo history(combo_, settings_);
  // Load returns the last text exactly as stored, "tides", while the combo selects row 1, "Tides",
  // the row that matches it without regard to case, so Text() gives the row's spelling.
  EXPECT_EQ(history.Load(kSection, "HistoryCombo"), "tides");
  EXPECT_EQ(history.Rows(), (Rows{"lamp", "Tides"}));
  EXPECT_EQ(Active(), 1);
  EXPECT_EQ(history.Text(), "Tides");
}

TEST_F(HistoryComboTest, LastTextNotInTheListBecomesTheEditText) {
  Store({{"HistoryCombo0", "lamp"}, {"HistoryCombo", "half typed "}});
  CHistoryCombo history(combo_, settings_);
  history.Load(kSection, "HistoryCombo");
  // No row matches "half typed ", so nothing is selected (-1) and the text goes into the edit
  // field unchanged, trailing space included.
  EXPECT_EQ(Active(), -1);
  EXPECT_EQ(history.Text(), "half typed ");
}

TEST_F(HistoryComboTest, WithoutSectionOrPrefixNothingIsLoadedAndAddOnlyAppends) {
  Store({{"HistoryCombo0", "lamp"}});
  // First an empty section, then an empty prefix; the check after the loop shows the stored entry
  // was left as it was.
  for (auto [section, prefix] : {std::pair{"", "HistoryCombo"}, std::pair{kSection, ""}}) {
    CHistoryCombo history(combo_, settings_);
    EXPECT_EQ(history.Load(section, prefix), "");
    EXPECT_EQ(history.Rows(), Rows{});
    gtk_entry_set_text(Entry(), "typed");
    history.Add(" b ");
    history.Add("a");
    // Appended as given, and what was typed stays.
    EXPECT_EQ(history.Rows(), (Rows{" b ", "a"}));
    EXPECT_EQ(history.Text(), "typed");
    // Both passes share the one combo, so its rows are cleared before the next CHistoryCombo wraps
    // it.
    gtk_combo_box_text_remove_all(combo_);
  }
  EXPECT_EQ(Stored("HistoryCombo0"), "lamp");
}

TEST_F(HistoryComboTest, SaveStoresTheTypedTextOnTopAndClearsStaleEntries) {
  Store({{"HistoryCombo0", "a"}, {"HistoryCombo1", "b"}, {"HistoryCombo2", "c"}});
  CHistoryCombo history(combo_, settings_);
  history.Load(kSection, "HistoryCombo");
  ASSERT_EQ(history.Rows(), (Rows{"a", "b", "c"}));

  gtk_entry_set_text(Entry(), "\tB  ");
  history.Save(true);
  // Save(true) trims "\tB  " to "B", puts it on top and drops "b", which matches it ignoring case:
  // a, b, c becomes B, a, c.
  EXPECT_EQ(history.Rows(), (Rows{"B", "a", "c"}));
  EXPECT_EQ(Active(), 0);
  EXPECT_EQ(history.Text(), "B");
  EXPECT_EQ(Stored("HistoryCombo0"), "B");
  EXPECT_EQ(Stored("HistoryCombo1"), "a");
  EXPECT_EQ(Stored("HistoryCombo2"), "c");
  EXPECT_EQ(Stored("HistoryCombo"), "B");

  // Without taking the text, the list is stored as it is and the edit
  // field's text as typed.
  gtk_entry_set_text(Entry(), "not added\t ");
  history.Save(false);
  EXPECT_EQ(history.Rows(), (Rows{"B", "a", "c"}));
  EXPECT_EQ(Stored("HistoryCombo"), "not added\t ");
  EXPECT_EQ(history.Text(), "not added\t ");

  // A shorter list leaves nothing stale behind.
  CHistoryCombo shorter(combo_, settings_);
  shorter.Load(kSection, "HistoryCombo");
  Store({{"HistoryCombo0", "only"}, {"HistoryCombo1", ""}, {"HistoryCombo2", ""}});
  // Empty stored values end the list as missing ones do, and this second Load replaces the rows
  // the first one showed.
  shorter.Load(kSection, "HistoryCombo");
  EXPECT_EQ(shorter.Rows(), Rows{"only"});
}

}  // namespace
}  // namespace qb
