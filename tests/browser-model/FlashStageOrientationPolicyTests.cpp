/*
 * Checks a policy that picks a screen orientation from repeated sightings of a player's stage.
 * Each call hands it a batch of observations, a time and a flag; it keeps the valid ones of the
 * active page, takes the player with the largest area and starts a wait. When the same size is
 * still seen after about 0.35 time units, the choice is returned once and then remembered until it
 * is reset or the page changes. The times are plain numbers passed in, so no test sleeps.
 */
#include <gtest/gtest.h>

#include "browser-model/FlashStageOrientationPolicy.h"

using namespace ostrel;

namespace {
const FlashStagePageIdentity page("window-1", "page-1");

// The defaults describe one valid player on the active page, so a test names just the values it
// varies.
FlashStageObservation stage(double width, double height, std::string player = "player", double area = 100,
                            const FlashStagePageIdentity& on = page) {
  return FlashStageObservation(on.ownerID, on.pageID, std::move(player), width, height, area);
}

FlashStageOrientationPolicy activePolicy() {
  FlashStageOrientationPolicy policy;
  policy.activatePage(page);
  return policy;
}
} // namespace

TEST(FlashStageShapeTest, Classify) {
  struct Case {
    double width, height;
    FlashStageShape shape;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The first two rows sit close to the border: short over long side is 0.97 in one, still square,
  // and 0.969 in the other, already portrait. A side that is zero, negative, infinite or not a
  // number leaves the shape unknown.
  const Case cases[] = {
      {100, 97, FlashStageShape::squareOrUnknown}, {96.9, 100, FlashStageShape::portrait},
      {1280, 720, FlashStageShape::landscape},     {100, 100, FlashStageShape::squareOrUnknown},
      {0, 100, FlashStageShape::squareOrUnknown},  {-5, 100, FlashStageShape::squareOrUnknown},
      {nan, 100, FlashStageShape::squareOrUnknown}, {100, inf, FlashStageShape::squareOrUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(FlashStageShapes::classify(c.width, c.height), c.shape) << c.width << "x" << c.height;
  EXPECT_EQ(FlashStageShapes::orientation(FlashStageShape::landscape), FlashStageOrientation::landscape);
  EXPECT_FALSE(FlashStageShapes::orientation(FlashStageShape::squareOrUnknown));
  EXPECT_EQ(flashStageShapeFromRaw("squareOrUnknown"), FlashStageShape::squareOrUnknown);
  EXPECT_FALSE(flashStageOrientationFromRaw("Portrait"));
}

TEST(FlashStageOrientationPolicyTest, ChoosesOnceAfterTheSizeStaysStable) {
  auto policy = activePolicy();
  const std::vector<FlashStageObservation> seen = {stage(1280, 720)};
  // The first sighting only starts the wait; 5.2 is 0.2 later and too soon, 5.4 is 0.4 later and
  // enough.
  EXPECT_FALSE(policy.consider(seen, 5.0, true));
  EXPECT_FALSE(policy.consider(seen, 5.2, true));
  const auto choice = policy.consider(seen, 5.4, true);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->orientation, FlashStageOrientation::landscape);
  EXPECT_EQ(choice->playerID, "player");
  EXPECT_EQ(choice->width, 1280);
  EXPECT_EQ(policy.acceptedChoice(), choice);
  EXPECT_FALSE(policy.consider(seen, 9.0, true));
  policy.activatePage(page); // the same page keeps its choice
  EXPECT_FALSE(policy.consider(seen, 10.0, true));
  EXPECT_FALSE(policy.consider(seen, 11.0, true));

  policy.resetAutomaticChoice();
  EXPECT_FALSE(policy.acceptedChoice());
  // The reset drops the choice but leaves the page active, and the wait starts anew at 12.0.
  EXPECT_FALSE(policy.consider(seen, 12.0, true));
  EXPECT_TRUE(policy.consider(seen, 12.5, true));
}

TEST(FlashStageOrientationPolicyTest, FloatDifferenceJustUnderTheIntervalDoesNotAccept) {
  auto policy = activePolicy();
  const std::vector<FlashStageObservation> seen = {stage(720, 1280)};
  EXPECT_FALSE(policy.consider(seen, 10.0, true));
  // In doubles 10.35 - 10.0 comes out slightly under 0.35, and no tolerance is added. The
  // differences 1.55 - 1.2 and 1.75 - 1.4 used further down come out slightly over, so those times
  // are accepted.
  EXPECT_FALSE(policy.consider(seen, 10.35, true));
  EXPECT_EQ(policy.consider(seen, 10.36, true)->orientation, FlashStageOrientation::portrait);
}

TEST(FlashStageOrientationPolicyTest, ChangesRestartTheWait) {
  auto policy = activePolicy();
  EXPECT_FALSE(policy.consider({stage(1280, 720)}, 1.0, true));
  EXPECT_FALSE(policy.consider({stage(1280, 721)}, 1.3, true)); // size changed: wait from 1.3
  // This is 0.5 after the first sighting, but only 0.2 after the new size appeared.
  EXPECT_FALSE(policy.consider({stage(1280, 721)}, 1.5, true));
  EXPECT_FALSE(policy.consider({stage(1280, 721)}, 1.2, true)); // earlier time: wait from 1.2
  EXPECT_TRUE(policy.consider({stage(1280, 721)}, 1.55, true));

  auto paused = activePolicy();
  EXPECT_FALSE(paused.consider({stage(1280, 720)}, 1.0, true));
  EXPECT_FALSE(paused.consider({stage(1280, 720)}, 1.2, false)); // discards the candidate
  EXPECT_FALSE(paused.consider({stage(1280, 720)}, 1.4, true));
  // 1.7 is 0.3 after the restart at 1.4; time from before the pause does not count.
  EXPECT_FALSE(paused.consider({stage(1280, 720)}, 1.7, true));
  EXPECT_TRUE(paused.consider({stage(1280, 720)}, 1.75, true));

  auto square = activePolicy();
  EXPECT_FALSE(square.consider({stage(96.9, 100)}, 1.0, true));
  EXPECT_FALSE(square.consider({stage(100, 97)}, 1.2, true)); // near-square clears the wait
  EXPECT_FALSE(square.consider({stage(96.9, 100)}, 1.4, true));
  EXPECT_EQ(square.consider({stage(96.9, 100)}, 1.8, true)->orientation, FlashStageOrientation::portrait);

  auto badTime = activePolicy();
  EXPECT_FALSE(badTime.consider({stage(1280, 720)}, 1.0, true));
  EXPECT_FALSE(badTime.consider({stage(1280, 720)}, std::numeric_limits<double>::quiet_NaN(), true));
  // A negative time is ignored as invalid, not taken as a step back in time, which would restart
  // the wait as 1.2 did above.
  EXPECT_FALSE(badTime.consider({stage(1280, 720)}, -1, true));
  EXPECT_TRUE(badTime.consider({stage(1280, 720)}, 1.4, true)); // invalid times left the wait alone
}

TEST(FlashStageOrientationPolicyTest, OnlyValidObservationsOfTheActivePageCount) {
  FlashStageOrientationPolicy idle;
  for (double t : {0.0, 1.0, 2.0}) EXPECT_FALSE(idle.consider({stage(1280, 720)}, t, true));

  auto policy = activePolicy();
  const FlashStagePageIdentity other("window-1", "page-2");
  EXPECT_FALSE(policy.consider({stage(1280, 720)}, 1.0, true));
  EXPECT_FALSE(policy.consider({stage(1280, 720, "player", 100, other)}, 1.2, true)); // clears the wait
  EXPECT_FALSE(policy.consider({stage(1280, 720)}, 1.4, true));
  EXPECT_TRUE(policy.consider({stage(1280, 720)}, 1.75, true));

  std::vector<FlashStageObservation> many;
  // Just entry 34 belongs to the active page, and it lies beyond the part of a long batch that is
  // read, so no wait starts.
  for (int i = 0; i < 40; ++i) many.push_back(stage(1280, 720, "p", 100, i == 34 ? page : other));
  auto limited = activePolicy();
  EXPECT_FALSE(limited.consider(many, 1.0, true));
  EXPECT_FALSE(limited.consider(many, 2.0, true));

  auto filtered = activePolicy();
  // Each entry breaks one rule: an empty name, a name of 129 characters, no area, an infinite
  // area, no width. The calls are 1.0 apart, so a short wait cannot be why nothing is chosen.
  const std::vector<FlashStageObservation> invalid = {
      stage(1280, 720, "", 100), stage(1280, 720, std::string(129, 'p'), 100), stage(1280, 720, "p", 0),
      stage(1280, 720, "p", std::numeric_limits<double>::infinity()), stage(0, 720, "p", 100)};
  EXPECT_FALSE(filtered.consider(invalid, 1.0, true));
  EXPECT_FALSE(filtered.consider(invalid, 2.0, true));
}

TEST(FlashStageOrientationPolicyTest, MostVisiblePlayerWinsThenTheFirstName) {
  auto policy = activePolicy();
  const std::vector<FlashStageObservation> seen = {stage(1280, 720, "b", 50), stage(720, 1280, "a", 50),
                                                   stage(1280, 720, "c", 10)};
  EXPECT_FALSE(policy.consider(seen, 1.0, true));
  // The batch is shuffled to show that its order does not matter: a and b tie at 50, so the name
  // decides.
  const auto choice = policy.consider({seen[2], seen[0], seen[1]}, 1.5, true);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->playerID, "a");
  EXPECT_EQ(choice->orientation, FlashStageOrientation::portrait);

  auto bigger = activePolicy();
  EXPECT_FALSE(bigger.consider({stage(1280, 720, "z", 90), stage(720, 1280, "a", 50)}, 1.0, true));
  // Losing the runner-up does not disturb the wait, as the winner is still the same.
  EXPECT_EQ(bigger.consider({stage(1280, 720, "z", 90)}, 1.5, true)->playerID, "z");
}

TEST(FlashStageOrientationPolicyTest, PageActivation) {
  FlashStageOrientationPolicy policy;
  policy.activatePage(FlashStagePageIdentity("owner", std::string(129, 'x')));
  EXPECT_FALSE(policy.activePage());
  policy.activatePage(FlashStagePageIdentity("", "page"));
  EXPECT_FALSE(policy.activePage());
  // 128 characters is the longest page identifier accepted.
  policy.activatePage(FlashStagePageIdentity("owner", std::string(128, 'x')));
  EXPECT_TRUE(policy.activePage());

  policy.activatePage(page);
  EXPECT_FALSE(policy.consider({stage(1280, 720)}, 1.0, true));
  ASSERT_TRUE(policy.consider({stage(1280, 720)}, 2.0, true));
  policy.activatePage(FlashStagePageIdentity("window-1", "page-2"));
  EXPECT_FALSE(policy.acceptedChoice());
  // Without a page nothing is left over: the policy equals a new one.
  policy.activatePage(std::nullopt);
  EXPECT_FALSE(policy.activePage());
  EXPECT_EQ(policy, FlashStageOrientationPolicy());

  // Canonically equivalent identifiers name the same page: "é" precomposed and decomposed.
  EXPECT_EQ(FlashStagePageIdentity("o", "caf\xC3\xA9"), FlashStagePageIdentity("o", "cafe\xCC\x81"));
  EXPECT_NE(FlashStagePageIdentity("o", "a"), FlashStagePageIdentity("o", "A"));
}
