#include "viewer/ui/script_answer.h"

namespace qb {

bool ScriptAnswer::Cancelled() const {
  return error != nullptr && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

std::string ScriptAnswer::Text() const {
  return value != nullptr ? TakeString(jsc_value_to_string(value.get())) : std::string();
}

ScriptAnswer FinishEvaluate(GObject* view, GAsyncResult* result) {
  GError* error = nullptr;
  ScriptAnswer answer;
  answer.value.reset(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
  answer.error.reset(error);
  return answer;
}

ScriptAnswer FinishCall(GObject* view, GAsyncResult* result) {
  GError* error = nullptr;
  ScriptAnswer answer;
  answer.value.reset(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
  answer.error.reset(error);
  return answer;
}

}  // namespace qb
