// Walking a tree of GTK widgets: a container's children as a vector, and the
// first widget below a root (the root included) that a predicate accepts.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <vector>

namespace qb {

// The children of widget in order; none when it is not a container.
std::vector<GtkWidget*> ChildWidgets(GtkWidget* widget);

// Depth first, widget itself first; null when nothing matches.
GtkWidget* FindWidget(GtkWidget* widget, const std::function<bool(GtkWidget*)>& match);

}  // namespace qb
