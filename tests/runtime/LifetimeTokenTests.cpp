/*
 * Checks that callbacks tied to a LifetimeToken stop running once the token is destroyed or ended.
 * guard() wraps a callback so that it checks by itself, while weak() gives a handle that code can
 * ask before it acts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "support/MainLoopWait.h"

using runtime::LifetimeToken;

namespace {

// An owner that hands a completion to something that outlives it.
struct Owner {
  int calls = 0;
  LifetimeToken lifetime;
  std::function<void(int)> completion() {
    return lifetime.guard([this](int value) { calls += value; });
  }
};

} // namespace

TEST(LifetimeToken, GuardedCallbacksStopWhenTheOwnerGoesOrEnds) {
  std::function<void(int)> late;
  {
    Owner owner;
    late = owner.completion();
    late(2);
    EXPECT_EQ(owner.calls, 2);
  }
  late(5); // the owner is gone: nothing runs

  Owner ended;
  auto completion = ended.completion();
  // Taken while the token is alive, so it shows the change made by end() although the owner itself
  // still exists.
  const auto weak = ended.lifetime.weak();
  EXPECT_TRUE(weak.isAlive());
  ended.lifetime.end();
  completion(1);
  EXPECT_EQ(ended.calls, 0);
  EXPECT_FALSE(weak.isAlive());
  EXPECT_FALSE(ended.lifetime.isAlive());
  EXPECT_FALSE(LifetimeToken::Weak().isAlive());
}

TEST(LifetimeToken, AGoneOwnerAnswersWithAnEmptyValue) {
  std::function<std::optional<std::string>(const std::string&)> provider;
  {
    LifetimeToken lifetime;
    provider = lifetime.guard([](const std::string& text) -> std::optional<std::string> { return text + "!"; });
    EXPECT_EQ(provider("hi"), "hi!");
  }
  // A guarded callback with a return type must still return something, so the skipped call yields
  // a default value, here an empty optional.
  EXPECT_EQ(provider("hi"), std::nullopt);
}

TEST(LifetimeToken, ACompletionQueuedOnTheMainLoopSeesTheOwnerGone) {
  int calls = 0;
  bool delivered = false;
  {
    LifetimeToken lifetime;
    // Holds only the weak handle. The loop first turns in the wait below, after the token has
    // gone.
    runtime::postToMainLoop([weak = lifetime.weak(), &calls, &delivered] {
      if (weak.isAlive()) ++calls;
      delivered = true;
    });
  }
  TALVO_WAIT_UNTIL(delivered);
  EXPECT_EQ(calls, 0);
}
