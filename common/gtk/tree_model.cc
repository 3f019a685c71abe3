/*
 * Collects one string column of a tree model, row by row from the top.
 */
#include "common/gtk/tree_model.h"

#include "common/platform/glib_ptr.h"

namespace qb {

std::vector<std::string> ColumnTexts(GtkTreeModel* model, int column) {
  std::vector<std::string> texts;
  GtkTreeIter iter;
  // iter_next moves only to the next sibling, so only top-level rows are read; children of a tree
  // row are skipped.
  for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more;
       more = gtk_tree_model_iter_next(model, &iter)) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, &iter, column, &text, -1);
    texts.push_back(TakeString(text));
  }
  return texts;
}

}  // namespace qb
