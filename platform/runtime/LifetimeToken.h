#pragma once
// For completions that arrive from C callbacks or worker threads: the owner
// keeps a token, the completion carries a weak handle of it and does nothing
// once the owner is gone. Handles are checked on the main thread, where the
// owner dies (post to the main loop first from a worker).
#include <memory>
#include <utility>

namespace runtime {

class LifetimeToken {
public:
  class Handle {
  public:
    bool isAlive() const { return !state.expired(); }

  private:
    friend class LifetimeToken;
    explicit Handle(std::weak_ptr<const bool> state) : state(std::move(state)) {}
    std::weak_ptr<const bool> state;
  };

  LifetimeToken() = default;
  LifetimeToken(const LifetimeToken&) = delete;
  LifetimeToken& operator=(const LifetimeToken&) = delete;

  Handle handle() const { return Handle(state); }

  // The work, run only while the token lives; it is dropped otherwise.
  template <typename Work>
  auto guard(Work work) const {
    return [handle = handle(), work = std::move(work)](auto&&... arguments) mutable {
      if (handle.isAlive()) work(std::forward<decltype(arguments)>(arguments)...);
    };
  }

private:
  std::shared_ptr<const bool> state = std::make_shared<const bool>(true);
};

} // namespace runtime
