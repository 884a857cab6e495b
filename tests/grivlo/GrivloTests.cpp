// The tq_emu_* interface driven against the real libretro cores.
#include <gtest/gtest.h>

#include "TestRoms.h"
#include "grivlo/grivlo.h"
#include "support/TempTalvoHome.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs small test ROMs on the real cores and judges them mostly by battery memory, where each ROM
// stores the keys it saw. loaded() creates a game with its ROM, tq_emu_set_keys chooses the held
// keys, and runFrames() gives the ROM time to store them. keysSeen() and expectedKeys() then bring
// the battery and the key mask into the same form for comparison. One group of tests repeats for
// every entry of consoles(); the rest cover games running side by side, repeated opening, failures
// and a cartridge without a battery.
struct EmuDeleter {
  void operator()(tq_emu* emu) const { tq_emu_destroy(emu); }
};
using Emu = std::unique_ptr<tq_emu, EmuDeleter>;

struct Console {
  // Used as the end of the test's name, so it must be unique in the list and hold only letters,
  // digits and underscores.
  const char* name;
  std::int32_t system;
  std::string rom;
  int width;
  int height;
};

std::vector<Console> consoles() {
  return {
      {"nes", TQ_EMU_SYSTEM_NES, testroms::nesRom(), 256, 240},
      {"gb", TQ_EMU_SYSTEM_GB, testroms::gameBoyRom(), 160, 144},
      {"gbc", TQ_EMU_SYSTEM_GBC, testroms::gameBoyRom({.colorFlag = 0x80}), 160, 144},
      {"gba", TQ_EMU_SYSTEM_GBA, testroms::gameBoyAdvanceRom(), 240, 160},
      // The benchmark's heavy game: its loop runs from work memory.
      {"gbaBusy", TQ_EMU_SYSTEM_GBA, testroms::gameBoyAdvanceRom({.busy = true}), 240, 160},
  };
}

// Null means that either creating or loading failed. An emulator whose ROM was refused is
// destroyed on return.
Emu loaded(std::int32_t system, const std::string& rom) {
  Emu emu(tq_emu_create(system));
  if (!emu) return nullptr;
  char error[256] = {};
  if (!tq_emu_load_rom(emu.get(), reinterpret_cast<const std::uint8_t*>(rom.data()), rom.size(), error, sizeof error))
    return nullptr;
  return emu;
}

// Sound is read after each frame because unread sound is kept and would pile up. The buffer's 8192
// samples hold the 4096 stereo frames asked for. A failed ASSERT ends only this function, so the
// caller goes on.
void runFrames(tq_emu* emu, int count) {
  std::vector<std::int16_t> audio(8192);
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(tq_emu_run_frame(emu), 1);
    tq_emu_read_audio(emu, audio.data(), 4096);
  }
}

// No battery memory and a failed save both come back empty, which keysSeen() passes on as an empty
// list.
std::vector<std::uint8_t> battery(tq_emu* emu) {
  const std::int64_t size = tq_emu_battery_size(emu);
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!tq_emu_save_battery(emu, bytes.data(), size)) return {};
  return bytes;
}

std::vector<std::uint8_t> state(tq_emu* emu) {
  std::vector<std::uint8_t> bytes(tq_emu_state_size(emu));
  if (bytes.empty() || !tq_emu_save_state(emu, bytes.data(), bytes.size())) return {};
  return bytes;
}

// What each test ROM wrote into its battery memory for the keys it saw,
// in the test ROM's own layout (see TestRoms.h).
std::vector<std::uint8_t> keysSeen(std::int32_t system, const std::vector<std::uint8_t>& battery) {
  // An empty result never equals what expectedKeys() returns, which has at least two bytes, so a
  // missing battery fails the comparison.
  if (battery.size() < 8) return {};
  if (system == TQ_EMU_SYSTEM_NES) return {battery.begin(), battery.begin() + 8};
  // Ten buttons fill one byte and the two low bits of the next; the other six bits are masked off.
  if (system == TQ_EMU_SYSTEM_GBA) return {battery[0], static_cast<std::uint8_t>(battery[1] & 0x03)};
  return {battery[0], battery[1]};
}

// Builds the bytes the ROM should have stored for a mask. A with RIGHT gives 1,0,0,0,0,0,0,1 on
// the NES, one byte per button, and 1,1 on the Game Boy, where the first byte holds directions and
// the second holds buttons. B with UP gives 2 and 4 the other way round: 4 for the directions, 2
// for the buttons.
std::vector<std::uint8_t> expectedKeys(std::int32_t system, std::uint32_t mask) {
  const auto held = [&](std::uint32_t key) -> std::uint8_t { return (mask & key) ? 1 : 0; };
  if (system == TQ_EMU_SYSTEM_NES)
    return {held(TQ_EMU_KEY_A),  held(TQ_EMU_KEY_B),    held(TQ_EMU_KEY_SELECT), held(TQ_EMU_KEY_START),
            held(TQ_EMU_KEY_UP), held(TQ_EMU_KEY_DOWN), held(TQ_EMU_KEY_LEFT),   held(TQ_EMU_KEY_RIGHT)};
  // The mask's own bit order is the one the Game Boy Advance ROM stores, so it is only split into
  // bytes.
  if (system == TQ_EMU_SYSTEM_GBA)
    return {static_cast<std::uint8_t>(mask & 0xFF), static_cast<std::uint8_t>((mask >> 8) & 0x03)};
  return {static_cast<std::uint8_t>(held(TQ_EMU_KEY_RIGHT) | held(TQ_EMU_KEY_LEFT) << 1 | held(TQ_EMU_KEY_UP) << 2 |
                                    held(TQ_EMU_KEY_DOWN) << 3),
          static_cast<std::uint8_t>(held(TQ_EMU_KEY_A) | held(TQ_EMU_KEY_B) << 1 | held(TQ_EMU_KEY_SELECT) << 2 |
                                    held(TQ_EMU_KEY_START) << 3)};
}

class GrivloConsoleTest : public ::testing::TestWithParam<Console> {};

TEST_P(GrivloConsoleTest, RunsFramesWithPictureSoundStateAndBattery) {
  const Console& console = GetParam();
  Emu emu = loaded(console.system, console.rom);
  ASSERT_TRUE(emu) << console.name;

  // Wide enough for consoles near 60 frames a second, and the upper limit is reused in the sound
  // check below.
  EXPECT_GT(tq_emu_fps(emu.get()), 50.0);
  EXPECT_LT(tq_emu_fps(emu.get()), 70.0);
  EXPECT_GE(tq_emu_sample_rate(emu.get()), 8000);
  EXPECT_GT(tq_emu_display_aspect(emu.get()), 0.0);
  EXPECT_NE(std::string(tq_emu_core_version(emu.get())), "");

  std::vector<std::int16_t> audio(8192);
  std::int64_t audioFrames = 0;
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
    const std::int64_t count = tq_emu_read_audio(emu.get(), audio.data(), 4096);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 4096);
    // The sum must exceed 30 frames' sound at 70 frames a second, the fastest rate accepted above.
    // At a sample rate of 44100 that is 18900.
    audioFrames += count;
  }
  // About one frame's worth of sound per frame.
  EXPECT_GT(audioFrames, 30 * tq_emu_sample_rate(emu.get()) / 70);

  EXPECT_EQ(tq_emu_width(emu.get()), console.width);
  EXPECT_EQ(tq_emu_height(emu.get()), console.height);
  const std::uint8_t* pixels = tq_emu_pixels(emu.get());
  ASSERT_NE(pixels, nullptr);
  // Byte 3 of each pixel is alpha, and every pixel of the picture is checked.
  for (int i = 0; i < console.width * console.height; ++i) ASSERT_EQ(pixels[i * 4 + 3], 0xFF) << "opaque pixels";
  // The NES and Game Boy Advance programs paint the screen red: the channels
  // come out in RGBA order whatever the core's own pixel format.
  const std::uint8_t* middle = pixels + ((console.height / 2) * console.width + console.width / 2) * 4;
  // The Game Boy Advance stores colours as RGB, so pure red is compared exactly. An NES colour is
  // a palette number whose RGB value the core decides, so red only has to be more than twice green
  // and blue.
  if (console.system == TQ_EMU_SYSTEM_GBA) {
    EXPECT_EQ(std::vector<int>(middle, middle + 4), (std::vector<int>{0xFF, 0x00, 0x00, 0xFF}));
  } else if (console.system == TQ_EMU_SYSTEM_NES) {
    EXPECT_GT(middle[0], 2 * middle[1]);
    EXPECT_GT(middle[0], 2 * middle[2]);
  }

  // The game stores the held keys in battery memory.
  tq_emu_set_keys(emu.get(), TQ_EMU_KEY_A | TQ_EMU_KEY_RIGHT);
  runFrames(emu.get(), 3);
  // Taken while A and RIGHT are held, together with the battery, so that both can be compared
  // after other keys have changed the machine.
  const auto saved = state(emu.get());
  ASSERT_FALSE(saved.empty());
  const auto batteryBefore = battery(emu.get());
  ASSERT_EQ(keysSeen(console.system, batteryBefore), expectedKeys(console.system, TQ_EMU_KEY_A | TQ_EMU_KEY_RIGHT));

  tq_emu_set_keys(emu.get(), TQ_EMU_KEY_B | TQ_EMU_KEY_UP);
  runFrames(emu.get(), 3);
  ASSERT_EQ(keysSeen(console.system, battery(emu.get())), expectedKeys(console.system, TQ_EMU_KEY_B | TQ_EMU_KEY_UP));
  // The state must have changed by now, or the equality after loading would prove nothing.
  ASSERT_NE(state(emu.get()), saved);

  // Loading the state puts the machine back exactly where it was saved.
  ASSERT_EQ(tq_emu_load_state(emu.get(), saved.data(), saved.size()), 1);
  // No frame runs between loading and saving, so the two states can be compared byte for byte.
  EXPECT_EQ(state(emu.get()), saved);

  // A battery saved here loads into a fresh run of the same game.
  Emu other = loaded(console.system, console.rom);
  ASSERT_TRUE(other);
  ASSERT_EQ(tq_emu_load_battery(other.get(), batteryBefore.data(), batteryBefore.size()), 1);
  // Read before the new game runs a frame, since its ROM would then store its own keys, none of
  // them held, over the loaded ones.
  EXPECT_EQ(keysSeen(console.system, battery(other.get())), expectedKeys(console.system, TQ_EMU_KEY_A | TQ_EMU_KEY_RIGHT));
}

TEST_P(GrivloConsoleTest, EveryButtonReachesTheGameAndOppositeDirectionsCancel) {
  const Console& console = GetParam();
  Emu emu = loaded(console.system, console.rom);
  ASSERT_TRUE(emu);
  // Ten buttons on the Game Boy Advance, eight on the others. The loop shifts one bit through the
  // mask: with 0x3FF it ends after 0x200, ten rounds in all.
  const std::uint32_t buttons = console.system == TQ_EMU_SYSTEM_GBA ? 0x3FF : 0xFF;
  for (std::uint32_t bit = 1; bit <= buttons; bit <<= 1) {
    tq_emu_set_keys(emu.get(), bit);
    runFrames(emu.get(), 2);
    // The whole key record is compared, so a button left over from the round before fails as well.
    EXPECT_EQ(keysSeen(console.system, battery(emu.get())), expectedKeys(console.system, bit)) << "key " << bit;
  }
  struct Case {
    std::uint32_t given;
    std::uint32_t seen;
  };
  // Opposite directions cancel each other while the other keys stay: LEFT, RIGHT and A leave A.
  // The last case sets every bit above the ten buttons, and only START may get through.
  for (const Case& c : {Case{TQ_EMU_KEY_LEFT | TQ_EMU_KEY_RIGHT | TQ_EMU_KEY_A, TQ_EMU_KEY_A},
                        Case{TQ_EMU_KEY_UP | TQ_EMU_KEY_DOWN | TQ_EMU_KEY_LEFT, TQ_EMU_KEY_LEFT},
                        Case{0xFFFFFC00u | TQ_EMU_KEY_START, TQ_EMU_KEY_START}}) {
    tq_emu_set_keys(emu.get(), c.given);
    runFrames(emu.get(), 2);
    EXPECT_EQ(keysSeen(console.system, battery(emu.get())), expectedKeys(console.system, c.seen)) << c.given;
  }
}

TEST_P(GrivloConsoleTest, RefusesForeignDamagedAndMisSizedBytesAndKeepsRunning) {
  const Console& console = GetParam();
  Emu emu = loaded(console.system, console.rom);
  ASSERT_TRUE(emu);
  tq_emu_set_keys(emu.get(), TQ_EMU_KEY_A);
  runFrames(emu.get(), 3);
  const auto good = state(emu.get());
  ASSERT_FALSE(good.empty());

  std::vector<std::vector<std::uint8_t>> bad;
  bad.push_back({});
  // A state cut in half, then one with a byte too many.
  bad.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2));
  auto longer = good;
  longer.push_back(0);
  bad.push_back(longer);
  auto flipped = good;
  // One bit changed near the end. The length is right, so only a check of the contents can refuse
  // it.
  flipped[flipped.size() - 7] ^= 0x10;
  bad.push_back(flipped);
  std::vector<std::uint8_t> garbage(good.size());
  // Also of the right length, but with no valid content at all.
  for (std::size_t i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
  bad.push_back(garbage);
  // A state of the same console but another ROM.
  std::string otherRom = console.rom;
  // One changed byte makes it a different ROM, which must still load for the case to count.
  otherRom[otherRom.size() - 100] ^= 0x5A;
  Emu other = loaded(console.system, otherRom);
  ASSERT_TRUE(other);
  bad.push_back(state(other.get()));

  // Another key and two more frames move the machine away from the good state, so even a partly
  // applied load would show in the comparison with current.
  tq_emu_set_keys(emu.get(), TQ_EMU_KEY_B);
  runFrames(emu.get(), 2);
  const auto current = state(emu.get());
  for (std::size_t i = 0; i < bad.size(); ++i) {
    EXPECT_EQ(tq_emu_load_state(emu.get(), bad[i].data(), bad[i].size()), 0) << "case " << i;
  }
  // The machine was not touched by the refused states and keeps running.
  EXPECT_EQ(state(emu.get()), current);
  EXPECT_EQ(keysSeen(console.system, battery(emu.get())), expectedKeys(console.system, TQ_EMU_KEY_B));
  runFrames(emu.get(), 2);
  // The undamaged bytes still load after all the refusals, so it was the damage that was refused.
  EXPECT_EQ(tq_emu_load_state(emu.get(), good.data(), good.size()), 1);

  const std::int64_t batterySize = tq_emu_battery_size(emu.get());
  ASSERT_GT(batterySize, 0);
  // One byte too many and a length of zero are both refused on loading; on saving, a buffer one
  // byte too short is refused.
  std::vector<std::uint8_t> oversized(static_cast<std::size_t>(batterySize) + 1, 0);
  EXPECT_EQ(tq_emu_load_battery(emu.get(), oversized.data(), oversized.size()), 0);
  EXPECT_EQ(tq_emu_load_battery(emu.get(), oversized.data(), 0), 0);
  std::vector<std::uint8_t> wrongSize(static_cast<std::size_t>(batterySize) - 1);
  EXPECT_EQ(tq_emu_save_battery(emu.get(), wrongSize.data(), static_cast<std::int64_t>(wrongSize.size())), 0);
}

INSTANTIATE_TEST_SUITE_P(Consoles, GrivloConsoleTest, ::testing::ValuesIn(consoles()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrivloTest, TwoGamesOfTheSameCoreRunAtOnceWithoutSharingState) {
  // Two Game Boy games and a Game Boy Advance game share one core file.
  const std::string gb = testroms::gameBoyRom();
  const std::string gba = testroms::gameBoyAdvanceRom();
  Emu first = loaded(TQ_EMU_SYSTEM_GB, gb);
  Emu second = loaded(TQ_EMU_SYSTEM_GB, gb);
  Emu third = loaded(TQ_EMU_SYSTEM_GBA, gba);
  ASSERT_TRUE(first && second && third);
  // Each game holds a different key, so memory shared between them would show up as the wrong
  // keys.
  tq_emu_set_keys(first.get(), TQ_EMU_KEY_A);
  tq_emu_set_keys(second.get(), TQ_EMU_KEY_LEFT);
  tq_emu_set_keys(third.get(), TQ_EMU_KEY_L);

  // Each emulator is used by one thread at a time: the main thread reads the batteries only after
  // all three joins.
  std::thread a([&] { runFrames(first.get(), 120); });
  std::thread b([&] { runFrames(second.get(), 120); });
  std::thread c([&] { runFrames(third.get(), 120); });
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_GB, battery(first.get())), expectedKeys(TQ_EMU_SYSTEM_GB, TQ_EMU_KEY_A));
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_GB, battery(second.get())), expectedKeys(TQ_EMU_SYSTEM_GB, TQ_EMU_KEY_LEFT));
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_GBA, battery(third.get())), expectedKeys(TQ_EMU_SYSTEM_GBA, TQ_EMU_KEY_L));

  // Two NES games at once as well.
  const std::string nes = testroms::nesRom();
  Emu nesA = loaded(TQ_EMU_SYSTEM_NES, nes);
  Emu nesB = loaded(TQ_EMU_SYSTEM_NES, nes);
  ASSERT_TRUE(nesA && nesB);
  tq_emu_set_keys(nesA.get(), TQ_EMU_KEY_START);
  tq_emu_set_keys(nesB.get(), TQ_EMU_KEY_DOWN | TQ_EMU_KEY_B);
  std::thread d([&] { runFrames(nesA.get(), 60); });
  std::thread e([&] { runFrames(nesB.get(), 60); });
  d.join();
  e.join();
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_NES, battery(nesA.get())), expectedKeys(TQ_EMU_SYSTEM_NES, TQ_EMU_KEY_START));
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_NES, battery(nesB.get())),
            expectedKeys(TQ_EMU_SYSTEM_NES, TQ_EMU_KEY_DOWN | TQ_EMU_KEY_B));

  // Ending one game leaves the others running.
  first.reset();
  // The second game uses the same core file as the one just ended. Its LEFT key is still held from
  // before, so two more frames must store it again.
  runFrames(second.get(), 2);
  EXPECT_EQ(keysSeen(TQ_EMU_SYSTEM_GB, battery(second.get())), expectedKeys(TQ_EMU_SYSTEM_GB, TQ_EMU_KEY_LEFT));
}

TEST(GrivloTest, ManyGamesOpenAndCloseOneAfterAnother) {
  const std::string nes = testroms::nesRom();
  for (int i = 0; i < 12; ++i) {
    // Odd rounds open the NES and even rounds the Game Boy Advance, six of each. Every game is
    // destroyed at the end of its round, before the next is created.
    Emu emu = loaded(i % 2 ? TQ_EMU_SYSTEM_NES : TQ_EMU_SYSTEM_GBA, i % 2 ? nes : testroms::gameBoyAdvanceRom());
    ASSERT_TRUE(emu) << i;
    runFrames(emu.get(), 1);
  }
}

TEST(GrivloTest, CoreRefusalsAndMissingCoresAreFailuresNotCrashes) {
  const std::vector<std::uint8_t> zeros(4096, 0);
  for (std::int32_t system : {TQ_EMU_SYSTEM_NES, TQ_EMU_SYSTEM_GBA}) {
    Emu emu(tq_emu_create(system));
    ASSERT_TRUE(emu);
    char error[256];
    // Filled with a non-zero letter, so a terminator found below must have been written by the
    // failed load.
    std::fill(std::begin(error), std::end(error), 'x');
    EXPECT_EQ(tq_emu_load_rom(emu.get(), zeros.data(), zeros.size(), error, sizeof error), 0) << system;
    // The search covers the whole buffer. With no terminator, find() returns npos, which is larger
    // than the buffer, and the check fails.
    EXPECT_LT(std::string(error, sizeof error).find('\0'), sizeof error) << "terminated message";
    // The emulator itself still exists but has no game, so each call must answer with zero or
    // null.
    EXPECT_EQ(tq_emu_run_frame(emu.get()), 0);
    EXPECT_EQ(tq_emu_pixels(emu.get()), nullptr);
    EXPECT_EQ(tq_emu_state_size(emu.get()), 0u);
    EXPECT_EQ(tq_emu_battery_size(emu.get()), 0);
  }
  EXPECT_EQ(tq_emu_create(-1), nullptr);
  EXPECT_EQ(tq_emu_create(4), nullptr);

  testsupport::TempFolder cores;
  // This gives two different failures: a Game Boy Advance core that is there but cannot be loaded,
  // and an NES core that is absent from the folder.
  cores.write("mgba_libretro.so", "not a shared object");
  const char* previous = std::getenv("TALVO_LIBRETRO_DIR");
  // The value is copied because changing the environment can invalidate the pointer from getenv().
  // The optional keeps an unset variable apart from an empty one.
  const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
  g_setenv("TALVO_LIBRETRO_DIR", cores.path().c_str(), TRUE);
  EXPECT_EQ(tq_emu_create(TQ_EMU_SYSTEM_GBA), nullptr) << "damaged core";
  EXPECT_EQ(tq_emu_create(TQ_EMU_SYSTEM_NES), nullptr) << "missing core";
  // Put back as it was, or later tests would look for their cores in the temporary folder.
  if (saved)
    g_setenv("TALVO_LIBRETRO_DIR", saved->c_str(), TRUE);
  else
    g_unsetenv("TALVO_LIBRETRO_DIR");
  // A core loads again once the folder is right, so the failures above have no lasting effect.
  EXPECT_TRUE(Emu(tq_emu_create(TQ_EMU_SYSTEM_NES)));
}

TEST(GrivloTest, GameBoyCartridgeWithoutBatteryHasNoBatteryMemory) {
  // In a Game Boy header these two values mean a plain ROM cartridge and no cartridge RAM.
  Emu emu = loaded(TQ_EMU_SYSTEM_GB, testroms::gameBoyRom({.cartridgeType = 0x00, .ramSizeCode = 0x00}));
  ASSERT_TRUE(emu);
  EXPECT_EQ(tq_emu_battery_size(emu.get()), 0);
  std::vector<std::uint8_t> bytes(16, 1);
  // With no battery memory to fill, loading must be refused, not quietly accepted.
  EXPECT_EQ(tq_emu_load_battery(emu.get(), bytes.data(), bytes.size()), 0);
}

} // namespace
