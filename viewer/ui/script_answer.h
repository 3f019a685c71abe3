// The answer of a script that a web view ran for the program: finishing
// the asynchronous call and taking its value (or the error in its place).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/platform/glib_ptr.h"

namespace qb {

struct ScriptAnswer {
  // Null when the script failed; error then says why.
  GObjectPtr<JSCValue> value;
  GErrorPtr error;

  // The view went away (or the program called the script off) before the
  // script could answer.
  bool Cancelled() const;
  // The value as JavaScript turns it into a string; "" without a value.
  std::string Text() const;
};

// Finishes webkit_web_view_evaluate_javascript on view.
ScriptAnswer FinishEvaluate(GObject* view, GAsyncResult* result);

// Finishes webkit_web_view_call_async_javascript_function on view.
ScriptAnswer FinishCall(GObject* view, GAsyncResult* result);

}  // namespace qb
