/*
 * Checks how a speed percent is brought to a multiple of five from 10 to 5000, how it is written
 * as a label and how the stored setting is read. Label and stored value follow the same rounding
 * and limits. The locale and the defaults are shared by the process, so the tests that change them
 * reset them at the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>

#include "runtime/UserDefaults.h"
#include "sitesettings/H5SpeedSetting.h"

namespace {

TEST(H5SpeedSetting, ClampRoundsToFivesWithinTheRange) {
  struct Case {
    std::int64_t input;
    int expected;
  };
  // 12 is nearer to 10, 13 to 15. The int64 extremes rule out adding to the input before it is
  // limited, which would overflow.
  const Case cases[] = {{100, 100},  {12, 10},     {13, 15},     {7, 10},      {0, 10},
                        {-40, 10},   {1234, 1235}, {1232, 1230}, {5002, 5000}, {5003, 5000},
                        {4997, 4995}, {4998, 5000}, {-3, 10},
                        {std::numeric_limits<std::int64_t>::max(), 5000},
                        {std::numeric_limits<std::int64_t>::min(), 10}};
  for (const auto& c : cases) EXPECT_EQ(H5SpeedSetting::clampedPercent(c.input), c.expected) << c.input;
}

TEST(H5SpeedSetting, LabelClampsFirstAndAlwaysUsesTwoDecimalsWithADot) {
  // A locale with a decimal comma must not reach the label.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  struct Case {
    std::int64_t input;
    const char* expected;
  };
  // 1234 becomes 1235 before the division by 100, hence 12.35x and not 12.34x.
  const Case cases[] = {{100, "1.00x"}, {125, "1.25x"},  {10, "0.10x"},   {5000, "50.00x"},
                        {1234, "12.35x"}, {3, "0.10x"}, {99999, "50.00x"}, {105, "1.05x"}};
  for (const auto& c : cases) EXPECT_EQ(H5SpeedSetting::label(c.input), c.expected) << c.input;
  std::setlocale(LC_NUMERIC, "C");
}

TEST(H5SpeedSetting, StoredPercentReadsLikeAnIntegerSetting) {
  auto& defaults = runtime::UserDefaults::standard();
  defaults.remove(H5SpeedSetting::defaultsKey);
  EXPECT_EQ(H5SpeedSetting::storedPercent(), 100);
  struct Case {
    nlohmann::json stored;
    int expected;
  };
  // 12.9 gives 10 because its fraction is dropped first; rounded to 13 it would give 15. Text that
  // is no number gives 10, not the 100 of a missing key.
  const Case cases[] = {{12, 10},   {13, 15},      {5003, 5000}, {0, 10},     {-25, 10},
                        {"150", 150}, {"abc", 10}, {12.9, 10},   {1e300, 5000}, {nlohmann::json::array(), 10},
                        {250, 250}};
  for (const auto& c : cases) {
    defaults.setJson(H5SpeedSetting::defaultsKey, c.stored);
    EXPECT_EQ(H5SpeedSetting::storedPercent(), c.expected) << c.stored.dump();
  }
  defaults.remove(H5SpeedSetting::defaultsKey);
}

} // namespace
