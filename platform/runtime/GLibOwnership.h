#pragma once
// Owners for what GLib hands over: strings to g_free, string lists to
// g_strfreev, errors to g_error_free and object references to unref. Each is
// released on every path, so code never frees by hand. `out()` gives the
// address a C function writes into (the holder empties itself first).
#include <glib-object.h>

#include <string>
#include <string_view>
#include <utility>

namespace runtime {

// A string the caller owns ("transfer full" gchar*).
class GLibText {
public:
  GLibText() = default;
  explicit GLibText(char* adopted) : text(adopted) {}
  GLibText(const GLibText&) = delete;
  GLibText& operator=(const GLibText&) = delete;
  GLibText(GLibText&& other) noexcept : text(std::exchange(other.text, nullptr)) {}
  GLibText& operator=(GLibText&& other) noexcept {
    if (this != &other) reset(std::exchange(other.text, nullptr));
    return *this;
  }
  ~GLibText() { g_free(text); }

  const char* get() const { return text; }
  char* get() { return text; }
  explicit operator bool() const { return text != nullptr; }
  // The text, or empty when there is none.
  std::string_view view() const { return text ? std::string_view(text) : std::string_view(); }
  std::string str() const { return std::string(view()); }
  char** out() {
    reset();
    return &text;
  }
  void reset(char* adopted = nullptr) { g_free(std::exchange(text, adopted)); }
  // Hands the string to a C function that takes ownership.
  [[nodiscard]] char* release() { return std::exchange(text, nullptr); }

private:
  char* text = nullptr;
};

// A null-terminated list of strings the caller owns (gchar**).
class GLibStrings {
public:
  GLibStrings() = default;
  explicit GLibStrings(char** adopted) : strings(adopted) {}
  GLibStrings(const GLibStrings&) = delete;
  GLibStrings& operator=(const GLibStrings&) = delete;
  GLibStrings(GLibStrings&& other) noexcept : strings(std::exchange(other.strings, nullptr)) {}
  GLibStrings& operator=(GLibStrings&& other) noexcept {
    if (this != &other) {
      g_strfreev(strings);
      strings = std::exchange(other.strings, nullptr);
    }
    return *this;
  }
  ~GLibStrings() { g_strfreev(strings); }

  char** get() const { return strings; }
  explicit operator bool() const { return strings != nullptr; }
  std::size_t size() const { return strings ? g_strv_length(strings) : 0; }
  const char* operator[](std::size_t index) const { return strings[index]; }
  char*** out() {
    g_strfreev(std::exchange(strings, nullptr));
    return &strings;
  }

private:
  char** strings = nullptr;
};

// An error a GLib call reported.
class GLibError {
public:
  GLibError() = default;
  explicit GLibError(GError* adopted) : error(adopted) {}
  GLibError(const GLibError&) = delete;
  GLibError& operator=(const GLibError&) = delete;
  GLibError(GLibError&& other) noexcept : error(std::exchange(other.error, nullptr)) {}
  GLibError& operator=(GLibError&& other) noexcept {
    if (this != &other) {
      g_clear_error(&error);
      error = std::exchange(other.error, nullptr);
    }
    return *this;
  }
  ~GLibError() { g_clear_error(&error); }

  const GError* get() const { return error; }
  explicit operator bool() const { return error != nullptr; }
  const GError* operator->() const { return error; }
  // The engine's message for logs, or empty when there is no error.
  std::string_view message() const {
    return error && error->message ? std::string_view(error->message) : std::string_view();
  }
  bool matches(GQuark domain, int code) const { return g_error_matches(error, domain, code); }
  GError** out() {
    g_clear_error(&error);
    return &error;
  }
  void reset() { g_clear_error(&error); }
  // Hands the error on to a C caller (a GTask or an out parameter) that frees it.
  [[nodiscard]] GError* release() { return std::exchange(error, nullptr); }

private:
  GError* error = nullptr;
};

// How a type is referenced; boxed types with their own ref/unref specialise it.
template <typename T>
struct GObjectRefTraits {
  static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }
  static void unref(T* object) { g_object_unref(object); }
};

template <>
struct GObjectRefTraits<GBytes> {
  static GBytes* ref(GBytes* bytes) { return g_bytes_ref(bytes); }
  static void unref(GBytes* bytes) { g_bytes_unref(bytes); }
};

template <>
struct GObjectRefTraits<GVariant> {
  static GVariant* ref(GVariant* variant) { return g_variant_ref(variant); }
  static void unref(GVariant* variant) { g_variant_unref(variant); }
};

// An owning reference to a GObject (or a boxed type with its own ref/unref:
// GBytes and GVariant here, engine types beside their users).
template <typename T>
class GObjectRef {
public:
  GObjectRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static GObjectRef adopt(T* object) {
    GObjectRef ref;
    ref.object = object;
    return ref;
  }
  // Adds a reference of its own (a "transfer none" result).
  static GObjectRef retain(T* object) {
    GObjectRef ref;
    ref.object = object ? GObjectRefTraits<T>::ref(object) : nullptr;
    return ref;
  }
  GObjectRef(const GObjectRef& other) : object(other.object ? GObjectRefTraits<T>::ref(other.object) : nullptr) {}
  GObjectRef(GObjectRef&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object, other.object);
    return *this;
  }
  ~GObjectRef() {
    if (object) GObjectRefTraits<T>::unref(object);
  }

  T* get() const { return object; }
  explicit operator bool() const { return object != nullptr; }
  void reset() { *this = GObjectRef(); }
  // Hands the reference to a C function that takes ownership.
  [[nodiscard]] T* release() { return std::exchange(object, nullptr); }

private:
  T* object = nullptr;
};

} // namespace runtime
