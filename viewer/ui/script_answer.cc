/*
 * Both WebKit finish calls go through one template, so each fills a ScriptAnswer the same way: the
 * returned value and the GError are handed to owning pointers, which Cancelled and Text read
 * afterwards.
 */
#include "viewer/ui/script_answer.h"

namespace qb {

namespace {

// Finishes a script with finish, one of WebKit's *_finish functions.
template <typename Finish>
ScriptAnswer TakeAnswer(GObject* view, GAsyncResult* result, Finish finish) {
  GError* error = nullptr;
  ScriptAnswer answer;
  answer.value.reset(finish(WEBKIT_WEB_VIEW(view), result, &error));
  answer.error.reset(error);
  return answer;
}

}  // namespace

bool ScriptAnswer::Cancelled() const {
  // Only a cancellation counts; any other error, or no error at all, answers false.
  return error != nullptr && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

std::string ScriptAnswer::Text() const {
  return value != nullptr ? TakeString(jsc_value_to_string(value.get())) : std::string();
}

ScriptAnswer FinishEvaluate(GObject* view, GAsyncResult* result) {
  return TakeAnswer(view, result, webkit_web_view_evaluate_javascript_finish);
}

ScriptAnswer FinishCall(GObject* view, GAsyncResult* result) {
  return TakeAnswer(view, result, webkit_web_view_call_async_javascript_function_finish);
}

}  // namespace qb
