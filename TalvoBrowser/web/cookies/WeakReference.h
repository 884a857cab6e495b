#pragma once
// Refers to an object without keeping it alive: value() gives the object
// while its owners keep it, and null afterwards.
#include <memory>

template <class Object>
class WeakReference {
public:
  explicit WeakReference(const std::shared_ptr<Object>& object) : object(object) {}

  std::shared_ptr<Object> value() const { return object.lock(); }

private:
  std::weak_ptr<Object> object;
};
