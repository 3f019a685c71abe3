// Reading the rows of a GtkTreeModel (a list store, a combo's model).
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace qb {

// The texts of the string column `column` of model, row by row from the
// top; "" for a row without one.
std::vector<std::string> ColumnTexts(GtkTreeModel* model, int column);

}  // namespace qb
