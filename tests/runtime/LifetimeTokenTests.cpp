#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/LifetimeToken.h"

TEST(LifetimeToken, GuardedWorkRunsOnlyWhileTheOwnerLives) {
  std::optional<std::string> received;
  std::function<void(std::string)> completion;
  auto owner = std::make_unique<runtime::LifetimeToken>();
  const auto handle = owner->handle();
  completion = owner->guard([&](std::string text) { received = std::move(text); });

  completion("first");
  EXPECT_EQ(received, "first");
  EXPECT_TRUE(handle.isAlive());

  owner.reset();
  completion("late");
  EXPECT_EQ(received, "first");
  EXPECT_FALSE(handle.isAlive());
}

TEST(LifetimeToken, GuardedWorkKeepsItsOwnCapturesAliveButDoesNotRun) {
  // A completion outliving its owner may still own buffers; they go with the completion, unused.
  auto buffer = std::make_shared<int>(7);
  std::weak_ptr<int> watched = buffer;
  int runs = 0;
  std::function<void()> completion;
  {
    runtime::LifetimeToken token;
    completion = token.guard([buffer = std::move(buffer), &runs] { runs += *buffer; });
  }
  completion();
  EXPECT_EQ(runs, 0);
  EXPECT_FALSE(watched.expired());
  completion = nullptr;
  EXPECT_TRUE(watched.expired());
}
