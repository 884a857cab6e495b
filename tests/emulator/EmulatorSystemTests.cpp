/*
 * Checks the plain value conversions around the emulator: a system to and from its raw number,
 * short name, JSON form and file name, the cleaning of key masks, and a failure to and from its
 * text key. Each test walks a table of inputs and expected results. No engine runs and the tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "emulator/EmulatorFailure.h"
#include "emulator/EmulatorSystem.h"

#include <nlohmann/json.hpp>

namespace emulator {
namespace {

TEST(EmulatorSystemTest, RawValuesShortNamesAndCoding) {
  const std::vector<std::pair<EmulatorSystem, std::string>> expected{
      {EmulatorSystem::nes, "nes"}, {EmulatorSystem::gb, "gb"}, {EmulatorSystem::gbc, "gbc"}, {EmulatorSystem::gba, "gba"}};
  // A row's index is its expected raw value, so row order matters: gba stands at index 3 and must
  // be raw 3, JSON "3" and entry 3 of allEmulatorSystems.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto [system, name] = expected[i];
    EXPECT_EQ(allEmulatorSystems[i], system);
    EXPECT_EQ(toRaw(system), static_cast<int>(i));
    EXPECT_EQ(emulatorSystemFromRaw(static_cast<int>(i)), system);
    EXPECT_EQ(shortName(system), name);
    EXPECT_EQ(nlohmann::json(system).dump(), std::to_string(i));
    EXPECT_EQ(nlohmann::json::parse(std::to_string(i)).get<EmulatorSystem>(), system);
  }
  EXPECT_EQ(emulatorSystemFromRaw(-1), std::nullopt);
  EXPECT_EQ(emulatorSystemFromRaw(4), std::nullopt);
  // The library's default enum conversion would take any number, even 4 or 1.5, so these inputs
  // prove that reading is strict and fails with the JSON library's own exception type.
  for (const char* bad : {"4", "-1", "\"gb\"", "1.5", "null"})
    EXPECT_THROW(nlohmann::json::parse(bad).get<EmulatorSystem>(), nlohmann::json::exception) << bad;
}

TEST(EmulatorSystemTest, ConsoleFromFileNameExtension) {
  // Case is ignored and only the last extension counts, so "game.gb.zip" is a zip. A leading dot
  // starts a name, not an extension, so ".gb" gives nothing.
  const std::vector<std::pair<std::string, std::optional<EmulatorSystem>>> cases{
      {"Game.GB", EmulatorSystem::gb},
      {"game.gbc", EmulatorSystem::gbc},
      {"Zelda.NES", EmulatorSystem::nes},
      {"a.b.Gba", EmulatorSystem::gba},
      {"/downloads/x.gba", EmulatorSystem::gba},
      {"game.gb.zip", std::nullopt},
      {"game.sfc", std::nullopt},
      {"game", std::nullopt},
      {".gb", std::nullopt},
      {"game.", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, system] : cases) EXPECT_EQ(emulatorSystemForFileName(name), system) << name;
}

TEST(EmulatorSystemTest, KeyMaskDropsHighBitsAndOnlyFullOppositePairs) {
  // Bits 4 and 5 form one pair, 6 and 7 the other. 0x070 holds 4, 5 and 6: the full pair goes and
  // 0x040 stays. 0x060 holds one of each and is kept.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{
      {0xFFFFFFFF, 0x30F}, {0x060, 0x060}, {0x070, 0x040}, {0x0C0, 0x000},
      {0x0B0, 0x080},      {0x400, 0x000}, {0x211, 0x211}, {0x000, 0x000},
  };
  for (const auto& [given, clean] : cases) EXPECT_EQ(EmulatorKeyMask::sanitized(given), clean) << std::hex << given;
}

TEST(EmulatorFailureTest, RawValuesAreTheLocalisationKeys) {
  const std::vector<std::pair<EmulatorFailure, std::string>> cases{
      {EmulatorFailure::invalidROM, "emulator.invalidROM"},     {EmulatorFailure::unsupportedROM, "emulator.unsupportedROM"},
      {EmulatorFailure::coreFailed, "emulator.coreFailed"},     {EmulatorFailure::invalidState, "emulator.invalidState"},
      {EmulatorFailure::noState, "emulator.noState"},           {EmulatorFailure::audioFailed, "emulator.audioFailed"},
  };
  for (const auto& [failure, key] : cases) {
    EXPECT_EQ(toRaw(failure), key);
    EXPECT_EQ(emulatorFailureFromRaw(key), failure);
    const std::string text = localizedDescription(failure);
    EXPECT_FALSE(text.empty());
    // A lookup that fell back to the key itself would still be non-empty, so the text is also
    // compared with the key.
    EXPECT_NE(text, key) << "English text exists for " << key;
  }
  EXPECT_EQ(emulatorFailureFromRaw("emulator.other"), std::nullopt);
  EXPECT_EQ(emulatorFailureFromRaw("invalidROM"), std::nullopt);
}

} // namespace
} // namespace emulator
