#pragma once
// Owning reference to a GObject (or a boxed type with its own ref/unref), so
// engine objects are released on every path.
#include <glib-object.h>

#include <utility>

namespace sorvane {

// How a type is referenced; boxed types with their own ref/unref specialise it.
template <typename T>
struct GObjectRefTraits {
  static T* ref(T* object) { return static_cast<T*>(g_object_ref(object)); }
  static void unref(T* object) { g_object_unref(object); }
};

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

private:
  T* object = nullptr;
};

} // namespace sorvane
