// What a screen reader and a keyboard user meet in a window, checked from
// inside the test process: the controls that the accessibility tree (ATK,
// through gtk_widget_get_accessible) offers without a name, and the mnemonic
// keys (Alt+letter) that two controls shown at the same time claim.
//
// Both look only at what is showing (mapped): a page of a stack that is not
// shown, a hidden control or a closed popup menu is not met by the author,
// so a test shows each page or dialog in turn and checks its window.
//
//   EXPECT_THAT(UnnamedControls(window), ::testing::IsEmpty());
//   EXPECT_THAT(MnemonicClashes(window), ::testing::IsEmpty());
#pragma once

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <map>
#include <string>
#include <vector>

namespace qb::test {

namespace accessibility_detail {

// Whether text has a letter or a digit: "..." or "<" tell a listener
// nothing about what the control does.
inline bool SaysSomething(const char* text) {
  if (text == nullptr || !g_utf8_validate(text, -1, nullptr)) return false;
  for (const char* p = text; *p != '\0'; p = g_utf8_next_char(p)) {
    if (g_unichar_isalnum(g_utf8_get_char(p))) return true;
  }
  return false;
}

inline bool HasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(object);
  if (states == nullptr) return false;
  const bool has = atk_state_set_contains_state(states, state) != FALSE;
  g_object_unref(states);
  return has;
}

inline GtkWidget* WidgetOf(AtkObject* object) {
  return GTK_IS_ACCESSIBLE(object) ? gtk_accessible_get_widget(GTK_ACCESSIBLE(object)) : nullptr;
}

// The name a screen reader says for the object: its own name, or the name
// of the object that labels it (a label linked with
// gtk_label_set_mnemonic_widget or by an ATK_RELATION_LABELLED_BY).
inline bool IsNamed(AtkObject* object) {
  if (SaysSomething(atk_object_get_name(object))) return true;
  AtkRelationSet* relations = atk_object_ref_relation_set(object);
  if (relations == nullptr) return false;
  bool named = false;
  AtkRelation* labelledBy =
      atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
  if (labelledBy != nullptr) {
    GPtrArray* targets = atk_relation_get_target(labelledBy);
    for (guint i = 0; targets != nullptr && i < targets->len && !named; ++i) {
      named = SaysSomething(atk_object_get_name(ATK_OBJECT(g_ptr_array_index(targets, i))));
    }
  }
  g_object_unref(relations);
  return named;
}

// The id a layout gave widget; GtkBuilder names the objects it was given no
// id for "___object_<n>___", which says nothing.
inline const char* LayoutId(GtkWidget* widget) {
  const char* id = gtk_buildable_get_name(GTK_BUILDABLE(widget));
  if (id == nullptr || *id == '\0' || g_str_has_prefix(id, "___object_")) return nullptr;
  return id;
}

// "GtkButton #browse_splash", or for a widget without an id the two nearest
// ancestors with one (the first may be a part of a GTK widget's own
// layout): "GtkEntry in GtkBox #box in GtkComboBoxText #combo_width".
inline std::string WidgetText(GtkWidget* widget) {
  std::string text = G_OBJECT_TYPE_NAME(widget);
  if (const char* id = LayoutId(widget)) return text + " #" + id;
  int named = 0;
  for (GtkWidget* up = gtk_widget_get_parent(widget); up != nullptr && named < 2;
       up = gtk_widget_get_parent(up)) {
    if (const char* id = LayoutId(up)) {
      text += std::string(" in ") + G_OBJECT_TYPE_NAME(up) + " #" + id;
      ++named;
    }
  }
  return text;
}

// "push button GtkButton #browse_splash named "..."": the role, the widget
// and the name it has.
inline std::string Describe(AtkObject* object) {
  std::string text = atk_role_get_name(atk_object_get_role(object));
  GtkWidget* widget = WidgetOf(object);
  if (widget != nullptr) text += " " + WidgetText(widget);
  const char* name = atk_object_get_name(object);
  if (name != nullptr && *name != '\0') text += std::string(" named \"") + name + "\"";
  return text;
}

// The rows and cells of a list or a table speak with their own text; the
// list itself is the control that needs a name.
inline bool SpeaksForItsChildren(AtkObject* object) {
  switch (atk_object_get_role(object)) {
    case ATK_ROLE_TABLE:
    case ATK_ROLE_TREE_TABLE:
    case ATK_ROLE_TREE:
    case ATK_ROLE_LIST:
    case ATK_ROLE_LIST_BOX:
      return true;
    default:
      return false;
  }
}

inline void CollectUnnamed(AtkObject* object, std::vector<std::string>& unnamed) {
  if (!HasState(object, ATK_STATE_SHOWING)) return;
  if (HasState(object, ATK_STATE_FOCUSABLE) && !IsNamed(object)) {
    unnamed.push_back(Describe(object));
  }
  if (SpeaksForItsChildren(object)) return;
  const int count = atk_object_get_n_accessible_children(object);
  for (int i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(object, i);
    if (child == nullptr) continue;
    CollectUnnamed(child, unnamed);
    g_object_unref(child);
  }
}

// Every mapped label below widget (internal children included, such as a
// button's own label or a dialog's action area) that has a mnemonic.
inline void CollectMnemonics(GtkWidget* widget, std::map<guint, std::vector<std::string>>& keys) {
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    GtkLabel* label = GTK_LABEL(widget);
    const guint key = gtk_label_get_mnemonic_keyval(label);
    if (key != GDK_KEY_VoidSymbol) {
      GtkWidget* target = gtk_label_get_mnemonic_widget(label);
      std::string owner = std::string("\"") + gtk_label_get_label(label) + "\"";
      if (target != nullptr) owner += " for " + WidgetText(target);
      keys[gdk_keyval_to_lower(key)].push_back(owner);
    }
  }
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        +[](GtkWidget* child, gpointer data) {
          CollectMnemonics(child, *static_cast<std::map<guint, std::vector<std::string>>*>(data));
        },
        &keys);
  }
}

}  // namespace accessibility_detail

// The focusable controls showing under root that a screen reader would
// announce without a name (none, or one without a letter or a digit, such
// as "..."), each described by its role, widget type, layout id and name.
// A control is named by its own accessible name or by the label linked to
// it. The rows and cells of lists and tables are not checked: they are
// read by their text.
inline std::vector<std::string> UnnamedControls(GtkWidget* root) {
  std::vector<std::string> unnamed;
  accessibility_detail::CollectUnnamed(gtk_widget_get_accessible(root), unnamed);
  return unnamed;
}

// The mnemonic keys that more than one label showing under the roots
// claims, one line each: "Alt+N: "_Next >" for GtkButton #button_next,
// "Re_name" for GtkButton #rename". Pass a window to check a page together
// with its button row; pass several roots (none inside another) for parts
// that share one window but not one parent. Pressing such a key only moves the focus between the
// claimants, so the author cannot reach the control in one stroke.
inline std::vector<std::string> MnemonicClashes(const std::vector<GtkWidget*>& roots) {
  std::map<guint, std::vector<std::string>> keys;
  for (GtkWidget* root : roots) accessibility_detail::CollectMnemonics(root, keys);
  std::vector<std::string> clashes;
  for (const auto& [key, owners] : keys) {
    if (owners.size() < 2) continue;
    const char* keyName = gdk_keyval_name(gdk_keyval_to_upper(key));
    std::string line = std::string("Alt+") + (keyName != nullptr ? keyName : "?") + ":";
    for (size_t i = 0; i < owners.size(); ++i) line += (i == 0 ? " " : ", ") + owners[i];
    clashes.push_back(line);
  }
  return clashes;
}

inline std::vector<std::string> MnemonicClashes(GtkWidget* root) {
  return MnemonicClashes(std::vector<GtkWidget*>{root});
}

}  // namespace qb::test
