#include "common/gtk/builder_object.h"

namespace qb {

GObject* BuilderObject(GtkBuilder* builder, const char* id) {
  GObject* object = gtk_builder_get_object(builder, id);
  if (object == nullptr) g_error("the program's layouts have no object \"%s\"", id);
  return object;
}

}  // namespace qb
