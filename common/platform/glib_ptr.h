// Owning holders for GLib and GObject pointers, for code with and without
// windows alike. Each holder frees its pointer
// with the function the library prescribes; ownership moves only by
// std::move or an explicit release().
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>

namespace qb {

template <typename T>
struct GObjectUnref {
  void operator()(T* object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// A GObject reference that this holder owns (and drops with g_object_unref).
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref<T>>;

// Takes over a reference that the caller already owns ("transfer full").
template <typename T>
GObjectPtr<T> TakeObject(T* object) {
  return GObjectPtr<T>(object);
}

// Adds a reference of our own to an object we do not own ("transfer none").
template <typename T>
GObjectPtr<T> RefObject(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};

// A string allocated by GLib (g_strdup, g_filename_to_uri, ...).
using GCharPtr = std::unique_ptr<gchar, GFree>;

// The text of a string allocated by GLib, which is freed; "" for null.
inline std::string TakeString(gchar* text) {
  GCharPtr owned(text);
  return owned != nullptr ? std::string(owned.get()) : std::string();
}

struct GErrorFree {
  void operator()(GError* error) const {
    if (error != nullptr) g_error_free(error);
  }
};

using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GBytesUnref {
  void operator()(GBytes* bytes) const {
    if (bytes != nullptr) g_bytes_unref(bytes);
  }
};

using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GDateTimeUnref {
  void operator()(GDateTime* time) const {
    if (time != nullptr) g_date_time_unref(time);
  }
};

using GDateTimePtr = std::unique_ptr<GDateTime, GDateTimeUnref>;

struct GListFree {
  void operator()(GList* list) const { g_list_free(list); }
};

// The cells of a list that GLib or GTK handed over ("transfer container"):
// the holder frees the cells, never the items they point to.
using GListPtr = std::unique_ptr<GList, GListFree>;

}  // namespace qb
