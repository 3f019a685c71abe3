// The program's own layouts and style sheets, carried in its resources.
#pragma once

#include <gtk/gtk.h>

#include "common/platform/glib_ptr.h"

namespace qb {

// A program's resources: its GResource bundle and its style sheet, set up
// once, when the first window asks for them.
class ProgramResources {
 public:
  // registerBundle is the generated registration function; more, when
  // given, runs once after the style sheet (icon paths and the like).
  ProgramResources(void (*registerBundle)(), const char* styleSheet, void (*more)() = nullptr)
      : registerBundle_(registerBundle), styleSheet_(styleSheet), more_(more) {}

  // Registers the bundle and applies the style sheet, the first time.
  void Ensure();
  // The layout at path inside the bundle, as BuilderFromResource builds it.
  GObjectPtr<GtkBuilder> Builder(const char* path);

 private:
  void (*registerBundle_)();
  const char* styleSheet_;
  void (*more_)();
  bool registered_ = false;
};

// Builds the GtkBuilder file at path inside the program's resources. The
// program's own layouts always build, so a failure is a fault of the
// program itself: it aborts with the reason.
GtkBuilder* BuilderFromResource(const char* path);

// The object named id in builder. The program's own layouts always hold
// the objects its code names, so a missing one is a fault of the program:
// it aborts with the name.
GObject* BuilderObject(GtkBuilder* builder, const char* id);

// Applies the style sheet at path inside the program's resources to every
// window of the default screen (nothing without a screen).
void AddScreenStyleSheet(const char* path);

}  // namespace qb
