// Acting in the search dialog while the viewer's Search command runs it
// modally: the dialog's widgets by their GtkBuilder ids, and a driver that
// takes one step after another from a timer while the dialog's loop runs.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "common/gtk/widget_tree.h"

namespace qb::test {

// The widget of the open search dialog whose GtkBuilder id is name.
inline GtkWidget* FindNamed(GtkWidget* widget, const char* name) {
  return FindWidget(widget, [name](GtkWidget* w) {
    const char* id = GTK_IS_BUILDABLE(w) ? gtk_buildable_get_name(GTK_BUILDABLE(w)) : nullptr;
    return id != nullptr && std::string(id) == name;
  });
}

inline GtkWidget* OpenSearchDialog() {
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* w = windows; w != nullptr && dialog == nullptr; w = w->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(w->data))) {
      dialog = FindNamed(GTK_WIDGET(w->data), "search_dialog");
    }
  }
  g_list_free(windows);
  return dialog;
}

// Acts in the search dialog while the Search command runs it modally: each
// step runs once its condition holds, polled from a timer.
class DialogDriver {
 public:
  struct Step {
    std::function<bool(GtkWidget* dialog)> ready;
    std::function<void(GtkWidget* dialog)> act;
  };

  explicit DialogDriver(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_ = g_timeout_add(50, TickCb, this);
  }
  ~DialogDriver() {
    if (timer_ != 0) g_source_remove(timer_);
  }
  bool Done() const { return next_ == steps_.size(); }

 private:
  static gboolean TickCb(gpointer data) {
    auto* self = static_cast<DialogDriver*>(data);
    GtkWidget* dialog = OpenSearchDialog();
    if (self->Done() || ++self->ticks_ > 400) {  // 20 s at most
      self->timer_ = 0;
      if (dialog != nullptr) gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
      return G_SOURCE_REMOVE;
    }
    if (dialog == nullptr) return G_SOURCE_CONTINUE;
    Step& step = self->steps_[self->next_];
    if (step.ready(dialog)) {
      ++self->next_;
      step.act(dialog);
    }
    return G_SOURCE_CONTINUE;
  }

  std::vector<Step> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
  guint timer_ = 0;
};

inline int ResultCount(GtkWidget* dialog) {
  GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(FindNamed(dialog, "results_view")));
  return gtk_tree_model_iter_n_children(model, nullptr);
}

}  // namespace qb::test
