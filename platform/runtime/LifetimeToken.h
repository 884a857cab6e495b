#pragma once
// Keeps late callbacks away from an object that has gone. An object whose
// completions may arrive after it died (C callbacks, worker threads answering
// through the main loop, handlers it installs in longer-lived objects) owns a
// LifetimeToken; each callback holds a weak handle and checks it on the main
// thread before touching the owner. Widgets and other trackable objects use
// sigc::track_obj instead; timers use runtime::SourceHandle.
#include <memory>
#include <type_traits>
#include <utility>

namespace runtime {

class LifetimeToken {
public:
  class Weak {
  public:
    Weak() = default;
    // False once the owner's token has ended or gone; check on the main thread.
    bool isAlive() const { return !state.expired(); }

  private:
    friend class LifetimeToken;
    explicit Weak(std::weak_ptr<const void> state) : state(std::move(state)) {}
    std::weak_ptr<const void> state;
  };

  LifetimeToken() = default;
  LifetimeToken(const LifetimeToken&) = delete;
  LifetimeToken& operator=(const LifetimeToken&) = delete;

  Weak weak() const { return Weak(state); }
  bool isAlive() const { return state != nullptr; }
  // Ends the owner's life early, for a destructor that must silence its
  // callbacks before it tears anything down.
  void end() { state.reset(); }

  // The callable, run only while the owner lives; otherwise it does nothing
  // and returns a value-initialised result (for example std::nullopt).
  template <class Callable>
  auto guard(Callable callable) const {
    return [alive = weak(), callable = std::move(callable)](auto&&... arguments) mutable {
      using Result = std::invoke_result_t<Callable&, decltype(arguments)...>;
      if (!alive.isAlive()) return Result();
      return callable(std::forward<decltype(arguments)>(arguments)...);
    };
  }

private:
  std::shared_ptr<const void> state = std::make_shared<char>();
};

} // namespace runtime
