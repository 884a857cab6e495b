#pragma once
// A two-way reference into a stored setting or state of the reader screen:
// the panels read it on every refresh and write it on the user's action.
#include <functional>
#include <utility>

namespace reader {

template <typename Value>
struct ReaderSettingBinding {
  std::function<Value()> get;
  std::function<void(Value)> set;

  Value operator()() const { return get ? get() : Value{}; }
  void write(Value value) const {
    if (set) set(std::move(value));
  }
  explicit operator bool() const { return static_cast<bool>(get); }
};

} // namespace reader
