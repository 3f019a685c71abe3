/*
 * Walks GTK widget trees through gtk_container_get_children, which lists a container's direct
 * children.
 */
#include "common/gtk/widget_tree.h"

#include "common/platform/glib_ptr.h"

namespace qb {

std::vector<GtkWidget*> ChildWidgets(GtkWidget* widget) {
  std::vector<GtkWidget*> children;
  if (!GTK_IS_CONTAINER(widget)) return children;
  // Only the list is newly allocated; the widgets in it are borrowed from the container.
  GListPtr list(gtk_container_get_children(GTK_CONTAINER(widget)));
  for (GList* item = list.get(); item != nullptr; item = item->next) {
    children.push_back(GTK_WIDGET(item->data));
  }
  return children;
}

// Pre-order search. If a box holds A, A holds B, and the box also holds C, they are tested in the
// order box, A, B, C, and the first match wins.
GtkWidget* FindWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& match) {
  if (match(widget)) return widget;
  for (GtkWidget* child : ChildWidgets(widget)) {
    if (GtkWidget* found = FindWidget(child, match)) return found;
  }
  return nullptr;
}

}  // namespace qb
