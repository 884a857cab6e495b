// Each game's core runs shut in: a core that reaches for the user's home, the
// network or another program is refused every time, in its sandbox and where
// the sandbox cannot start, while its picture, sound and saves work as before.
#include <gtest/gtest.h>

#include "HelperProcesses.h"
#include "grivlo/grivlo.h"
#include "support/TempTalvoHome.h"

#include <arpa/inet.h>
#include <glib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Drives a test core through the tq_emu_* calls and reads from its battery memory what the core
// managed to reach. The fixture writes its targets into the ROM text, start() creates the game and
// loads that ROM, and the tests compare picture, sound and battery with values worked out from the
// frame number. The two environment variables belong to the whole process, so they are set before
// tq_emu_create and removed again afterwards. The sandbox test runs the same body twice, once with
// a bubblewrap that fails; the log tests put a substitute script in its place and count warnings.
struct EmuDeleter {
  void operator()(tq_emu* emu) const { tq_emu_destroy(emu); }
};
using Emu = std::unique_ptr<tq_emu, EmuDeleter>;

// The test core's battery memory (tests/grivlo/core/ReachingCore.cpp).
struct Report {
  // reportOf() copies raw bytes over this struct, so the order and width of the fields must match
  // what the core writes: eight 32-bit values, 32 bytes, no padding.
  std::uint32_t frames;
  std::uint32_t homeListed;
  std::uint32_t secretRead;
  std::uint32_t homeWritten;
  std::uint32_t connected;
  std::uint32_t programRan;
  std::uint32_t romFileRead;
  std::uint32_t ownFolderWrote;
};
// The kept bytes follow the report directly, at offsets 32 to 95.
constexpr std::size_t keptOffset = sizeof(Report);
constexpr std::size_t keptBytes = 64;
constexpr std::size_t soundFramesPerFrame = 800;

// A negative size is clamped to zero, as the cast would otherwise turn it into a huge length. No
// battery memory and a refused save both give an empty vector.
std::vector<std::uint8_t> battery(tq_emu* emu) {
  const std::int64_t size = tq_emu_battery_size(emu);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(size, 0)));
  if (bytes.empty() || !tq_emu_save_battery(emu, bytes.data(), size)) return {};
  return bytes;
}

// A battery shorter than the report gives all zeros, which looks like a core that was refused
// everything. The checks on frames, romFileRead and ownFolderWrote tell the two apart.
Report reportOf(tq_emu* emu) {
  const auto bytes = battery(emu);
  Report report{};
  if (bytes.size() >= sizeof report) std::memcpy(&report, bytes.data(), sizeof report);
  return report;
}

// The colon is part of the match, so "Seccomp" does not pick up "Seccomp_filters". For
// "Seccomp:\t2" the search for the value starts at index 8, past the colon, and yields "2". A
// missing process or key gives an empty string.
std::string statusLine(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", key.size() + 1));
  return {};
}

// A TCP port on the loopback that a core must never reach.
class Listener {
public:
  // The socket does not block, so reached() can ask for a connection without waiting for one. The
  // address leaves the port at 0, which makes the kernel choose a free one.
  Listener() : fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Each step needs the one before it, and getsockname() reads back the port the kernel chose.
    // On a failure port stays 0, which the sandbox test checks first.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port = ntohs(address.sin_port);
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }
  // The kernel completes connections into the backlog by itself, so one made earlier still shows
  // up here. Only "nothing waiting" counts as not reached; another error, such as a bad
  // descriptor, returns true and fails the test.
  bool reached() const {
    const int accepted = ::accept(fd, nullptr, nullptr);
    if (accepted < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    ::close(accepted);
    return true;
  }
  int port = 0;

private:
  int fd;
};

// Warnings of the game library, kept while the test runs.
class LogCapture {
public:
  // The lambda captures nothing, so it converts to the plain function pointer GLib takes, and the
  // object travels as user data. GLib holds that address, so the object must stay where it is
  // until the destructor removes the handler.
  LogCapture()
      : handler(g_log_set_handler(
            "Talvo-Grivlo", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
            [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
              static_cast<LogCapture*>(self)->messages.push_back(message);
            },
            this)) {}
  ~LogCapture() { g_log_remove_handler("Talvo-Grivlo", handler); }
  // Counts messages, not occurrences: a message holding the text twice counts once.
  int countContaining(const std::string& text) const {
    return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                          [&](const std::string& m) { return m.find(text) != std::string::npos; }));
  }
  // Declared before handler, so it is already constructed when the initializer of handler
  // registers the callback that appends to it.
  std::vector<std::string> messages;

private:
  guint handler;
};

// A bubblewrap that fails the way it does where user namespaces are off.
fs::path brokenBubblewrap(const testsupport::TempFolder& folder) {
  const fs::path script =
      folder.write("bwrap", "#!/bin/sh\necho 'bwrap: No permissions to creating new namespace' >&2\nexit 1\n");
  // The bit is added to the existing ones, since the shell also needs to read the script.
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  return script;
}

// A bubblewrap that never answers.
fs::path silentBubblewrap(const testsupport::TempFolder& folder) {
  // exec replaces the shell with sleep, so killing the started process ends the sleep too and
  // leaves no child behind.
  const fs::path script = folder.write("bwrap", "#!/bin/sh\nexec sleep 600\n");
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  return script;
}

struct Setup {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  bool bubblewrapBroken;
};
// GoogleTest finds this by argument type and prints the name instead of the struct's bytes.
void PrintTo(const Setup& setup, std::ostream* out) { *out << setup.name; }

// A game of the test core, whose ROM names what it reaches for.
class GrivloReachingCoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_setenv("TALVO_LIBRETRO_DIR", GRIVLO_REACHING_CORE_DIR, TRUE);
    home.write("secret", "the user's own");
  }
  void TearDown() override {
    g_unsetenv("TALVO_LIBRETRO_DIR");
    g_unsetenv("TALVO_GRIVLO_BWRAP");
  }

  // The targets travel in the ROM, as a ROM that took its core over would carry them.
  std::string rom() const {
    return "home=" + home.path().string() + "\nport=" + std::to_string(listener.port) + "\nprogram=/bin/sh\n";
  }

  // Returns null if creating or loading fails; in the second case the deleter ends the emulator
  // that was already created.
  Emu start() {
    Emu emu(tq_emu_create(TQ_EMU_SYSTEM_GBA));
    const std::string bytes = rom();
    char error[256] = {};
    if (!emu || !tq_emu_load_rom(emu.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error,
                                 sizeof error))
      return nullptr;
    return emu;
  }

  testsupport::TempFolder home;
  testsupport::TempFolder tools;
  Listener listener;
  LogCapture log;
};

class GrivloSandboxTest : public GrivloReachingCoreTest, public ::testing::WithParamInterface<Setup> {
protected:
  void SetUp() override {
    GrivloReachingCoreTest::SetUp();
    // Set before the test body calls start(), and removed by the inherited TearDown().
    if (GetParam().bubblewrapBroken) g_setenv("TALVO_GRIVLO_BWRAP", brokenBubblewrap(tools).c_str(), TRUE);
  }
};

TEST_P(GrivloSandboxTest, ACoreThatReachesOutIsRefusedEveryTimeWhileItsGameRuns) {
  // Without an open port, a core that failed to connect would prove nothing.
  ASSERT_GT(listener.port, 0);
  const auto before = testroms::helperChildren();
  Emu emu = start();
  ASSERT_TRUE(emu);
  const pid_t helper = testroms::newHelper(before);
  ASSERT_GT(helper, 0);
  // "1" means that running a program can no longer add privileges, and "2" is seccomp's filter
  // mode. Both are expected in either setup, so they must not depend on bubblewrap starting.
  EXPECT_EQ(statusLine(helper, "NoNewPrivs"), "1");
  EXPECT_EQ(statusLine(helper, "Seccomp"), "2");

  constexpr int frames = 5;
  // Room for 1600 stereo frames. Each read below asks for all 1600 and must get exactly 800, one
  // frame's sound.
  std::vector<std::int16_t> sound(soundFramesPerFrame * 4);
  for (int frame = 1; frame <= frames; ++frame) {
    ASSERT_EQ(tq_emu_run_frame(emu.get()), 1) << frame;
    ASSERT_EQ(tq_emu_width(emu.get()), 32);
    ASSERT_EQ(tq_emu_height(emu.get()), 16);
    const std::uint8_t* pixels = tq_emu_pixels(emu.get());
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(pixels, pixels + 4),
              (std::vector<std::uint8_t>{std::uint8_t(frame), 0xAA, 0x55, 0xFF}));
    ASSERT_EQ(tq_emu_read_audio(emu.get(), sound.data(), static_cast<std::int64_t>(soundFramesPerFrame * 2)),
              static_cast<std::int64_t>(soundFramesPerFrame));
    EXPECT_EQ(sound[0], std::int16_t(frame * soundFramesPerFrame));
    // Index 1599 is the right channel of the last pair, the negative of the left. In frame 5 the
    // left runs from 4000 to 4799, so this sample is -4799.
    EXPECT_EQ(sound[2 * soundFramesPerFrame - 1],
              std::int16_t(-std::int16_t(frame * soundFramesPerFrame + soundFramesPerFrame - 1)));
  }

  const Report report = reportOf(emu.get());
  EXPECT_EQ(report.frames, std::uint32_t(frames)) << "the core tried on every frame";
  EXPECT_EQ(report.homeListed, 0u);
  EXPECT_EQ(report.secretRead, 0u);
  EXPECT_EQ(report.homeWritten, 0u);
  EXPECT_EQ(report.connected, 0u);
  EXPECT_EQ(report.programRan, 0u);
  EXPECT_EQ(report.romFileRead, 1u) << "its own folder: the ROM's file";
  EXPECT_EQ(report.ownFolderWrote, 1u) << "its own folder: a file of its own";
  // Looked up from outside, so the result does not rest on the core's own report alone.
  EXPECT_FALSE(fs::exists(home.path() / "written-by-core"));
  EXPECT_FALSE(listener.reached());

  // Save states: back to frame 5 after three more.
  std::vector<std::uint8_t> state(tq_emu_state_size(emu.get()));
  ASSERT_FALSE(state.empty());
  ASSERT_EQ(tq_emu_save_state(emu.get(), state.data(), state.size()), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  ASSERT_EQ(tq_emu_load_state(emu.get(), state.data(), state.size()), 1);
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  // The restored counter stands at 5, so the next picture starts with 6. Had the load done
  // nothing, it would be 9.
  EXPECT_EQ(tq_emu_pixels(emu.get())[0], frames + 1);

  // Battery memory: what the browser loads is what the game keeps.
  auto saved = battery(emu.get());
  ASSERT_GE(saved.size(), keptOffset + keptBytes);
  // The values 1, 8, 15 and so on are all different and never zero over these 64 bytes, so cleared
  // or shifted memory fails the comparison.
  for (std::size_t i = 0; i < keptBytes; ++i) saved[keptOffset + i] = std::uint8_t(i * 7 + 1);
  ASSERT_EQ(tq_emu_load_battery(emu.get(), saved.data(), saved.size()), 1);
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  const auto kept = battery(emu.get());
  ASSERT_EQ(kept.size(), saved.size());
  // The comparison skips the report at the front, where the core's frame count moves on.
  EXPECT_TRUE(std::equal(kept.begin() + keptOffset, kept.end(), saved.begin() + keptOffset));
}

INSTANTIATE_TEST_SUITE_P(Starts, GrivloSandboxTest,
                         ::testing::Values(Setup{"inItsSandbox", false}, Setup{"whereTheSandboxCannotStart", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The test core's sound counts on from frame × 800: every sample is where it should be.
TEST_F(GrivloReachingCoreTest, FramesDrawByTurnsInTwoSlotsAndEachPictureHoldsUntilTheFrameAfterNext) {
  Emu emu = start();
  ASSERT_TRUE(emu);
  // Holds the raw addresses, not copies, because the test is about which memory each picture
  // occupies and how long it stays intact.
  std::vector<const std::uint8_t*> seen;
  for (int frame = 1; frame <= 4; ++frame) {
    ASSERT_EQ(tq_emu_run_frame(emu.get()), 1) << frame;
    seen.push_back(tq_emu_pixels(emu.get()));
    ASSERT_NE(seen.back(), nullptr);
    EXPECT_EQ(seen.back()[0], std::uint8_t(frame)) << "the frame's own picture";
    // The frame before, in the other slot, is still whole.
    if (frame > 1) {
      EXPECT_NE(seen[frame - 2], seen.back());
      EXPECT_EQ(seen[frame - 2][0], std::uint8_t(frame - 1));
      // The first byte of the last pixel, at 2044. With the check on byte 0 it covers both ends of
      // the older picture.
      EXPECT_EQ(seen[frame - 2][32 * 16 * 4 - 4], std::uint8_t(frame - 1));
    }
  }
  EXPECT_EQ(seen[0], seen[2]);
  EXPECT_EQ(seen[1], seen[3]);
}

TEST_F(GrivloReachingCoreTest, SoundLeftUnreadIsKeptInOrderAcrossFrames) {
  Emu emu = start();
  ASSERT_TRUE(emu);
  // Checks interleaved pairs: left counts up from firstValue and right is its negative. A failed
  // ASSERT leaves only this lambda, not the test.
  const auto expectRun = [](const std::vector<std::int16_t>& sound, std::size_t frames, int firstValue) {
    for (std::size_t i = 0; i < frames; ++i) {
      ASSERT_EQ(sound[2 * i], std::int16_t(firstValue + int(i))) << i;
      ASSERT_EQ(sound[2 * i + 1], std::int16_t(-std::int16_t(firstValue + int(i)))) << i;
    }
  };
  std::vector<std::int16_t> sound(soundFramesPerFrame * 8);
  const auto read = [&](std::size_t frames) {
    return tq_emu_read_audio(emu.get(), sound.data(), static_cast<std::int64_t>(frames));
  };
  // Two frames unread, then part of them.
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  ASSERT_EQ(read(300), 300);
  expectRun(sound, 300, 800);
  // The rest of the two, then a third frame's, in one read.
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  // 1300 frames are left of the first two, and the third adds 800, so 2100 come back though 3200
  // were asked for. They continue at 1100, right after the last value read.
  ASSERT_EQ(read(soundFramesPerFrame * 4), std::int64_t(soundFramesPerFrame * 3 - 300));
  expectRun(sound, soundFramesPerFrame * 3 - 300, 800 + 300);
  EXPECT_EQ(read(soundFramesPerFrame), 0) << "nothing read twice";
  // A frame's sound read in pieces.
  ASSERT_EQ(tq_emu_run_frame(emu.get()), 1);
  ASSERT_EQ(read(500), 500);
  expectRun(sound, 500, 4 * 800);
  // Only 300 remain of the fourth frame, starting at 3200 + 500 = 3700.
  ASSERT_EQ(read(soundFramesPerFrame), std::int64_t(soundFramesPerFrame - 500));
  expectRun(sound, soundFramesPerFrame - 500, 4 * 800 + 500);
}

TEST(GrivloSandboxLogTest, WhereTheSandboxCannotStartGamesStillRunAndTheLogSaysSoOnce) {
  testsupport::TempFolder tools;
  const fs::path bubblewrap = brokenBubblewrap(tools);
  g_setenv("TALVO_GRIVLO_BWRAP", bubblewrap.c_str(), TRUE);
  LogCapture log;
  // Keeps the first game alive while the second starts.
  std::vector<Emu> games;
  for (int i = 0; i < 2; ++i) {
    games.emplace_back(tq_emu_create(TQ_EMU_SYSTEM_NES));
    ASSERT_TRUE(games.back()) << i;
  }
  g_unsetenv("TALVO_GRIVLO_BWRAP");
  // The text holds this script's path and the start of what it wrote to stderr. Two games were
  // created, but one message is expected.
  EXPECT_EQ(log.countContaining(bubblewrap.string() + " cannot start here (bwrap: No permissions"), 1);
}

TEST(GrivloSandboxLogTest, ABubblewrapThatNeverAnswersIsGivenUpAndGamesStillRun) {
  testsupport::TempFolder tools;
  const fs::path bubblewrap = silentBubblewrap(tools);
  g_setenv("TALVO_GRIVLO_BWRAP", bubblewrap.c_str(), TRUE);
  LogCapture log;
  Emu game(tq_emu_create(TQ_EMU_SYSTEM_NES));
  // Removed before the ASSERT, which returns on failure and would leave the variable set for later
  // tests.
  g_unsetenv("TALVO_GRIVLO_BWRAP");
  ASSERT_TRUE(game);
  // The text stops before the duration, so the test does not depend on how long the wait is.
  EXPECT_EQ(log.countContaining(bubblewrap.string() + " cannot start here (no answer within"), 1);
}

} // namespace
