// Each game's core in its own helper process: a helper that dies or hangs
// ends only its own game and is reaped; it inherits nothing but its channel,
// dies with the browser, and the browser refuses what does not fit.
#include <gtest/gtest.h>

#include "HelperProcesses.h"
#include "TestRoms.h"
#include "grivlo/HelperProtocol.h"
#include "grivlo/grivlo.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace grivlo::helper;
namespace fs = std::filesystem;

// Drives the tq_emu C interface and watches the helper process behind each game from outside,
// through signals and /proc. A game's helper is found by comparing the child processes before and
// after the start, so games are started one after another. Some tests end or freeze a helper and
// check what later calls return and what is left behind. The protocol tests start no helper
// process: they pass hand-built reports and headers to the decoding and checking functions, and
// the last one lets a thread play the helper on a socket pair.
struct EmuDeleter {
  void operator()(tq_emu* emu) const { tq_emu_destroy(emu); }
};
using Emu = std::unique_ptr<tq_emu, EmuDeleter>;

// Gives null when either the creation or the loading fails; after a failed load the unique_ptr
// destroys the emulator on the way out. The error text is dropped, so callers see only that it
// failed.
Emu loaded(std::int32_t system, const std::string& rom) {
  Emu emu(tq_emu_create(system));
  if (!emu) return nullptr;
  char error[256] = {};
  if (!tq_emu_load_rom(emu.get(), reinterpret_cast<const std::uint8_t*>(rom.data()), rom.size(), error, sizeof error))
    return nullptr;
  return emu;
}

// A started game and the helper that runs it.
struct RunningGame {
  Emu emu;
  pid_t helper = 0;
};

// The list of children has to be taken before the load, since the helper is recognised as the one
// that was not there yet. The emulator can be null here, so tests assert both members before using
// them.
RunningGame startGame(std::int32_t system, const std::string& rom) {
  const auto before = testroms::helperChildren();
  RunningGame game{loaded(system, rom), 0};
  game.helper = testroms::newHelper(before);
  return game;
}

// A zombie still has a process status, so this turns true only once the helper has been reaped,
// not merely ended.
bool gone(pid_t pid) { return !testroms::processStatus(pid); }

// Empty means no battery memory or a failed save alike. The size is checked while still signed, so
// a negative value never becomes a huge allocation.
std::vector<std::uint8_t> battery(tq_emu* emu) {
  const std::int64_t size = tq_emu_battery_size(emu);
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!tq_emu_save_battery(emu, bytes.data(), size)) return {};
  return bytes;
}

struct Signal {
  const char* name;
  int number;
};

// Runs the same test with a helper that is killed and with one that is frozen: the first closes
// its end of the channel, the second keeps it open and simply never answers.
class GrivloHelperFailureTest : public ::testing::TestWithParam<Signal> {};

TEST_P(GrivloHelperFailureTest, OnlyTheGameWhoseHelperFailedStops) {
  const std::string rom = testroms::gameBoyRom();
  RunningGame failing = startGame(TQ_EMU_SYSTEM_GB, rom);
  RunningGame healthy = startGame(TQ_EMU_SYSTEM_GB, rom);
  ASSERT_TRUE(failing.emu && healthy.emu);
  // Also guards the kill below: a pid of 0 would send the signal to the test's own process group.
  ASSERT_GT(failing.helper, 0);
  ASSERT_GT(healthy.helper, 0);
  ASSERT_NE(failing.helper, healthy.helper);
  // Both games run one frame first, so the later failure is known to come from the signal and not
  // from the start.
  ASSERT_EQ(tq_emu_run_frame(failing.emu.get()), 1);
  ASSERT_EQ(tq_emu_run_frame(healthy.emu.get()), 1);

  ASSERT_EQ(::kill(failing.helper, GetParam().number), 0);
  if (GetParam().number == SIGSTOP) {
    // Frozen for sure before the call, so the call meets a hung helper.
    TALVO_WAIT_UNTIL(testroms::processStatus(failing.helper) && testroms::processStatus(failing.helper)->state == 'T');
  }
  EXPECT_EQ(tq_emu_run_frame(failing.emu.get()), 0);
  // Ended and reaped at once, not left behind as a zombie.
  EXPECT_TRUE(gone(failing.helper))
      << testroms::processStatus(failing.helper).value_or(testroms::ProcessStatus{}).state;
  // Every later call fails without waiting.
  EXPECT_EQ(tq_emu_run_frame(failing.emu.get()), 0);
  // After the failure each getter gives its empty value, null or 0, in place of the last frame's
  // data.
  EXPECT_EQ(tq_emu_pixels(failing.emu.get()), nullptr);
  EXPECT_EQ(tq_emu_state_size(failing.emu.get()), 0u);
  EXPECT_EQ(tq_emu_battery_size(failing.emu.get()), 0);
  EXPECT_EQ(tq_emu_set_keys(failing.emu.get(), TQ_EMU_KEY_A), 0);

  // The other game runs on, keys and all.
  ASSERT_EQ(tq_emu_set_keys(healthy.emu.get(), TQ_EMU_KEY_START), 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(tq_emu_run_frame(healthy.emu.get()), 1);
  EXPECT_NE(tq_emu_pixels(healthy.emu.get()), nullptr);
  const auto keys = battery(healthy.emu.get());
  // battery() returns an empty vector on failure, so this stops the test before keys[1] is read
  // out of bounds.
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[1], 8) << "Start reached the game";
  // Destroying the failed game has to work as well, although its helper is already gone.
  failing.emu.reset();
  healthy.emu.reset();
  EXPECT_TRUE(gone(healthy.helper)) << "a closed game's helper is reaped";
}

INSTANTIATE_TEST_SUITE_P(Signals, GrivloHelperFailureTest,
                         ::testing::Values(Signal{"killed", SIGKILL}, Signal{"frozen", SIGSTOP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrivloHelperTest, HelperInheritsNoOtherDescriptor) {
  // A pipe without close-on-exec, as a careless library might leave one, and
  // above the helper's own descriptor numbers so nothing replaces it by chance.
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  constexpr int highDescriptor = 100;
  // F_DUPFD takes the lowest free number from 100 up and leaves close-on-exec off on the copy, so
  // a plain fork and exec would pass it on.
  const int leak = ::fcntl(pipeEnds[0], F_DUPFD, highDescriptor);
  ::close(pipeEnds[0]);
  ASSERT_GE(leak, highDescriptor);
  // The link names the pipe itself, not the descriptor number. Both ends of a pipe share that
  // name, so the loop below also finds the write end, still open here during the start, and finds
  // either end under another number.
  const std::string leaked = fs::read_symlink("/proc/self/fd/" + std::to_string(leak)).string();
  RunningGame game = startGame(TQ_EMU_SYSTEM_NES, testroms::nesRom());
  ::close(leak);
  ::close(pipeEnds[1]);
  ASSERT_TRUE(game.emu);
  ASSERT_GT(game.helper, 0);

  std::vector<std::string> targets;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(game.helper) + "/fd")) {
    // With an error code a descriptor that closes between listing and reading gives an empty path
    // and no exception.
    std::error_code error;
    targets.push_back(fs::read_symlink(entry.path(), error).string());
    EXPECT_NE(targets.back(), leaked) << entry.path();
  }
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(game.helper) + "/fd/0").string(), "/dev/null");
  // rfind with position 0 matches at the start only, so this is a prefix test: the channel is a
  // socket on descriptor 3.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(game.helper) + "/fd/3").string().rfind("socket:", 0), 0u);
  EXPECT_EQ(tq_emu_run_frame(game.emu.get()), 1);
}

TEST(GrivloHelperTest, HelperStartsWithItsOwnEnvironmentOnly) {
  // What a browser's environment holds that a core must not learn.
  g_setenv("TALVO_TEST_SESSION_TOKEN", "token-of-the-browser", TRUE);
  RunningGame game = startGame(TQ_EMU_SYSTEM_NES, testroms::nesRom());
  // The helper got its copy of the environment when it started, so the variable can go at once,
  // before an assertion could leave it set for later tests.
  g_unsetenv("TALVO_TEST_SESSION_TOKEN");
  ASSERT_TRUE(game.emu);
  ASSERT_GT(game.helper, 0);

  gchar* contents = nullptr;
  gsize length = 0;
  ASSERT_TRUE(
      g_file_get_contents(("/proc/" + std::to_string(game.helper) + "/environ").c_str(), &contents, &length, nullptr));
  std::set<std::string> names;
  // The entries are NAME=value, each ended by a zero byte. For "A=1\0B=2\0" the first end is 3,
  // the name is "A" and 4 characters are removed. Both min calls cover a last entry without its
  // zero byte, where find gives npos and end + 1 would reach past the text.
  for (std::string_view rest(contents, length); !rest.empty();) {
    const auto end = std::min(rest.find('\0'), rest.size());
    const auto variable = rest.substr(0, end);
    names.emplace(variable.substr(0, variable.find('=')));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  g_free(contents);
  // Sanitizer options of an instrumented build, and the working folder the sandbox names.
  for (const char* kept : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PWD"}) names.erase(kept);
  // The whole set is compared, so any further variable fails the test, not just the token.
  EXPECT_EQ(names, std::set<std::string>{"TALVO_LIBRETRO_DIR"});
  EXPECT_EQ(tq_emu_run_frame(game.emu.get()), 1);
}

TEST(GrivloHelperTest, HelperOutlivesTheThreadThatStartedItButNotTheBrowser) {
  Emu emu;
  pid_t helper = 0;
  // Linux sends a parent-death signal when the thread that created the child ends, not when the
  // whole process does. Starting the game in a thread that is joined at once shows whether the
  // helper survives that.
  std::thread([&] {
    const auto before = testroms::helperChildren();
    emu = loaded(TQ_EMU_SYSTEM_NES, testroms::nesRom());
    helper = testroms::newHelper(before);
  }).join();
  ASSERT_TRUE(emu);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(tq_emu_run_frame(emu.get()), 1) << "the starting thread has ended";

  // A browser killed outright takes its helpers with it.
  gchar* argv[] = {const_cast<gchar*>(GRIVLO_HOLDER_PATH), nullptr};
  GPid holder = 0;
  gint out = -1;
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib would put a process in between, and the waitpid below
  // could not collect the holder.
  ASSERT_TRUE(g_spawn_async_with_pipes(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &holder,
                                       nullptr, &out, nullptr, &error))
      << (error ? error->message : "");
  std::string line;
  char c = 0;
  while (::read(out, &c, 1) == 1 && c != '\n') line += c;
  ::close(out);
  // The holder prints its helper's pid as its first line. atoi gives 0 for anything that is not a
  // number.
  const pid_t holderHelper = static_cast<pid_t>(std::atoi(line.c_str()));
  // Must come before the kill, because pid 0 addresses the test's own process group.
  ASSERT_GT(holderHelper, 0) << line;
  // Frozen first: a helper busy in its core never reads that its socket closed.
  ASSERT_EQ(::kill(holderHelper, SIGSTOP), 0);
  // The stop signal takes effect a little later, so the holder is killed only once its helper is
  // seen stopped.
  TALVO_WAIT_UNTIL(testroms::processStatus(holderHelper) && testroms::processStatus(holderHelper)->state == 'T');
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  g_spawn_close_pid(holder);
  // Ended by the kernel; whoever adopted it may not have reaped it yet.
  TALVO_WAIT_UNTIL(gone(holderHelper) || testroms::processStatus(holderHelper)->state == 'Z');
}

TEST(GrivloHelperTest, AHelperThatCannotStartIsAFailedGame) {
  testsupport::TempFolder folder;
  const fs::path script = folder.write("quits-at-once", "#!/bin/sh\nexit 0\n");
  fs::permissions(script, fs::perms::owner_exec, fs::perm_options::add);
  // Two ways to fail: a program that does not exist, and one that starts but exits without ever
  // answering.
  for (const fs::path& program : {folder.path() / "missing", script}) {
    g_setenv("TALVO_GRIVLO_HELPER", program.c_str(), TRUE);
    EXPECT_EQ(tq_emu_create(TQ_EMU_SYSTEM_NES), nullptr) << program;
    // Checked right after the failed create, with no waiting, so the reaping has to happen inside
    // that call.
    EXPECT_TRUE(testroms::helperChildren().empty()) << "reaped";
  }
  g_unsetenv("TALVO_GRIVLO_HELPER");
  // With the override gone a game can be created again, which shows that the failures above came
  // from the programs and left nothing blocking. The Emu wrapper destroys this one at once.
  EXPECT_TRUE(Emu(tq_emu_create(TQ_EMU_SYSTEM_NES)));
}

TEST(GrivloHelperTest, EachCoreWorksInAFolderOfItsOwnRemovedWhenTheGameEnds) {
  RunningGame killed = startGame(TQ_EMU_SYSTEM_NES, testroms::nesRom());
  RunningGame other = startGame(TQ_EMU_SYSTEM_NES, testroms::nesRom());
  ASSERT_TRUE(killed.emu && other.emu);
  ASSERT_GT(killed.helper, 0);
  ASSERT_GT(other.helper, 0);
  const auto folderOf = [](pid_t helper) { return fs::read_symlink("/proc/" + std::to_string(helper) + "/cwd"); };
  // Read while both helpers are alive, since the cwd link vanishes with the process.
  const std::vector<fs::path> folders{folderOf(killed.helper), folderOf(other.helper)};
  for (const auto& folder : folders) {
    EXPECT_EQ(folder.filename().string().rfind("grivlo-", 0), 0u) << folder;
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
  EXPECT_NE(folders[0], folders[1]);
  // A helper killed outright cleans nothing up itself: the browser does.
  ::kill(killed.helper, SIGKILL);
  // This call meets the dead helper, so the folder is checked after a failure as well as, for the
  // other game, after an ordinary close.
  EXPECT_EQ(tq_emu_run_frame(killed.emu.get()), 0);
  killed.emu.reset();
  other.emu.reset();
  for (const auto& folder : folders) EXPECT_FALSE(fs::exists(folder)) << folder << " left behind";
}

// Answers the browser must refuse: sizes past the shared block, wrong
// lengths, statuses and commands.
TEST(GrivloHelperProtocolTest, RefusesAnswersThatDoNotFit) {
  // Encodes one report, decodes it again and tells whether it was accepted. Every call below
  // changes one or two values of an acceptable report.
  const auto frame = [](std::uint32_t width, std::uint32_t height, std::uint32_t valid, std::uint32_t audio,
                        std::uint32_t format = TQ_EMU_PICTURE_RGBA8888) {
    std::vector<std::uint8_t> bytes(frameReportSize);
    encode(FrameReport{width, height, valid, audio, format}, bytes.data());
    return decodeFrameReport(bytes).has_value();
  };
  EXPECT_TRUE(frame(240, 160, 1, 800));
  EXPECT_TRUE(frame(240, 160, 1, 800, TQ_EMU_PICTURE_RGB565));
  EXPECT_TRUE(frame(512, 512, 1, 800, TQ_EMU_PICTURE_XRGB8888));
  EXPECT_FALSE(frame(240, 160, 1, 800, TQ_EMU_PICTURE_XRGB1555 + 1)) << "a pixel format nobody knows";
  EXPECT_TRUE(frame(512, 512, 1, SharedLayout::audioFrameCapacity));
  EXPECT_TRUE(frame(0, 0, 0, 0)) << "no picture this frame";
  // 512 x 512 was accepted above, so one column more is enough to be refused, however small the
  // area.
  EXPECT_FALSE(frame(513, 2, 1, 0));
  // 2 x 0x80000000 is 2^32, which wraps to 0 in 32 bits; a check of the area alone in that width
  // would let it through.
  EXPECT_FALSE(frame(2, 0x80000000u, 1, 0));
  // A side of 0 is fine only in a report that says it has no picture, like the 0, 0, 0, 0 one
  // above.
  EXPECT_FALSE(frame(0, 160, 1, 0));
  // The third value is a flag and may be 0 or 1, nothing else.
  EXPECT_FALSE(frame(240, 160, 2, 0));
  EXPECT_FALSE(frame(240, 160, 1, SharedLayout::audioFrameCapacity + 1));
  EXPECT_FALSE(frame(240, 160, 1, 0xFFFFFFFFu));
  EXPECT_FALSE(decodeFrameReport(std::vector<std::uint8_t>(frameReportSize - 1)));

  std::vector<std::uint8_t> game(gameReportSize);
  // The two game reports differ only in the picture size, so 4096 x 4096 is what gets the first
  // one refused.
  encode(GameReport{60, 1.5, 48000, 4096, 4096, 1}, game.data());
  EXPECT_FALSE(decodeGameReport(game));
  encode(GameReport{60, 1.5, 48000, 240, 160, 1}, game.data());
  EXPECT_TRUE(decodeGameReport(game));

  struct Case {
    Header header;
    Command asked;
    // The size the caller asked for. It decides the saveState rows: with 1000 requested a length
    // of 1000 passes and 1001 does not. The runFrame, stateSize and create rows pass 0 here and
    // are still accepted with a length.
    std::uint64_t requested;
    bool accepted;
  };
  const auto cmd = [](Command c) { return std::uint32_t(c); };
  // Each header is command, value, length. An answer must name the command that was asked, and a
  // fixed limit holds even when the caller requested more, as in the PayloadLimits::state + 1 row.
  for (const Case& c : {
           Case{{cmd(Command::runFrame), 1, frameReportSize}, Command::runFrame, 0, true},
           Case{{cmd(Command::runFrame), 0, 0}, Command::runFrame, 0, true},
           Case{{cmd(Command::runFrame), 2, frameReportSize}, Command::runFrame, 0, false},
           Case{{cmd(Command::runFrame), 1, frameReportSize + 1}, Command::runFrame, 0, false},
           Case{{cmd(Command::loadROM), 1, frameReportSize}, Command::runFrame, 0, false},
           Case{{cmd(Command::saveState), 1, 1000}, Command::saveState, 1000, true},
           Case{{cmd(Command::saveState), 1, 1001}, Command::saveState, 1000, false},
           Case{{cmd(Command::saveState), 1, PayloadLimits::state + 1},
                Command::saveState,
                PayloadLimits::state + 1,
                false},
           Case{{cmd(Command::saveBattery), 1, ~0ull}, Command::saveBattery, 8192, false},
           Case{{cmd(Command::stateSize), 1, 8}, Command::stateSize, 0, true},
           Case{{cmd(Command::stateSize), 0, 0}, Command::stateSize, 0, false},
           Case{{cmd(Command::loadROM), 0, PayloadLimits::text + 1}, Command::loadROM, 0, false},
           Case{{cmd(Command::setKeys), 1, 0}, Command::setKeys, 0, false},
           Case{{99, 1, 0}, Command::loadState, 0, false},
           Case{{cmd(Command::create), 1, createReportHeadSize + PayloadLimits::text}, Command::create, 0, true},
           Case{{cmd(Command::create), 1, createReportHeadSize + PayloadLimits::text + 1}, Command::create, 0, false},
           Case{{cmd(Command::create), 0, 1}, Command::create, 0, false},
       }) {
    EXPECT_EQ(checkedAnswer(c.header, c.asked, c.requested).has_value(), c.accepted)
        << c.header.command << "/" << c.header.value << "/" << c.header.length;
  }
  // A create answer: the confinement bits, then the version as text.
  EXPECT_FALSE(decodeCreateReport(std::vector<std::uint8_t>(createReportHeadSize - 1)));
  const std::string created = encode(CreateReport{Confinement::systemCallFilter | Confinement::fileRules, "core 1.0"});
  // The encoded answer is a string but the decoder takes bytes, so the span views the same memory;
  // the string has to stay alive during the call.
  const auto decoded =
      decodeCreateReport(std::span(reinterpret_cast<const std::uint8_t*>(created.data()), created.size()));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->confinement, Confinement::systemCallFilter | Confinement::fileRules);
  EXPECT_EQ(decoded->version, "core 1.0");
  // Requests are checked too: a ROM one byte over the limit and the command number 0 are both
  // refused.
  EXPECT_FALSE(checkedRequest({cmd(Command::loadROM), 0, PayloadLimits::rom + 1}));
  EXPECT_FALSE(checkedRequest({0, 0, 0}));
  EXPECT_TRUE(checkedRequest({cmd(Command::runFrame), 0, 0}));
}

// A thread's state letter and its count of voluntary switches, from /proc.
struct ThreadSleep {
  // These values stay when the status file cannot be read, so a thread that has ended never looks
  // asleep.
  char state = '?';
  long switches = -1;
};
// For "State:\tS (sleeping)" the search starts behind the 6 characters of the label and finds S.
// The other label is 24 characters long, and matching it at the start of the line keeps the
// nonvoluntary counter out.
ThreadSleep threadSleep(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  ThreadSleep sleep;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) sleep.state = line[line.find_first_not_of(" \t", 6)];
    if (line.starts_with("voluntary_ctxt_switches:")) sleep.switches = std::stol(line.substr(24));
  }
  return sleep;
}

// Polls until the kernel shows the thread in interruptible sleep, and gives up after 5 seconds so
// that a thread that never blocks fails the test and does not hang it.
bool asleepSoon(pid_t thread) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (threadSleep(thread).state != 'S')
    if (std::chrono::steady_clock::now() > until) return false;
  return true;
}

// The helper waits for its next command while the browser reads its answer:
// taking what the helper sent off the socket must not wake it, which would be
// a switch to the helper and back each frame for nothing.
TEST(GrivloHelperProtocolTest, AHelperAwaitingItsCommandSleepsWhileItsAnswersAreRead) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
  constexpr int answers = 20;
  // All answers are queued before the reader starts, so afterwards nothing but taking them off the
  // socket can wake it.
  for (int i = 0; i < answers; ++i) ASSERT_EQ(::send(ends[1], "a", 1, MSG_NOSIGNAL), 1);

  std::atomic<pid_t> helperThread{0};
  std::optional<Header> request;
  std::thread helper([&] {
    // /proc/self/task lists threads by kernel id, which std::thread does not offer, so the thread
    // publishes its own. The 0 it replaces is what the loop below waits on.
    helperThread = ::gettid();
    std::vector<std::uint8_t> payload;
    // Written here and read only after the join, so it needs no lock.
    request = readRequest(ends[1], payload);
  });
  // However the test ends, the stream ends and the reader with it.
  struct Ending {
    std::thread& reader;
    int ends[2];
    // The shutdown comes first because the reader may still be blocked on its end, and the join
    // would then never return. The descriptors close last, when nobody uses them. A failed
    // assertion also passes through here; without the join, destroying a running std::thread would
    // end the whole program.
    ~Ending() {
      ::shutdown(ends[0], SHUT_RDWR);
      if (reader.joinable()) reader.join();
      ::close(ends[0]);
      ::close(ends[1]);
    }
  } ending{helper, {ends[0], ends[1]}};
  while (helperThread == 0) std::this_thread::yield();
  // The reader has to be blocked before the count is taken, or its own start would be counted as a
  // wake.
  ASSERT_TRUE(asleepSoon(helperThread));
  const long before = threadSleep(helperThread).switches;
  for (int i = 0; i < answers; ++i) {
    char byte = 0;
    ASSERT_EQ(::recv(ends[0], &byte, 1, 0), 1);
    // Waiting for sleep after every byte keeps the wakes apart; otherwise several could merge into
    // one switch and the count would come out too low.
    ASSERT_TRUE(asleepSoon(helperThread));
  }
  const long woken = threadSleep(helperThread).switches - before;

  // A complete header with length 0, so the reader needs no payload after it and returns.
  std::uint8_t command[headerSize];
  writeHeader({std::uint32_t(Command::runFrame), 1, 0}, command);
  ASSERT_EQ(::send(ends[0], command, sizeof command, MSG_NOSIGNAL), ssize_t(sizeof command));
  helper.join();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->command, std::uint32_t(Command::runFrame));
  // A wake for each answer would give about 20 switches. The limit of 10 leaves room for a few
  // stray ones and still tells the two cases apart.
  EXPECT_LT(woken, answers / 2) << "the helper woke " << woken << " times while " << answers << " answers were read";
}

} // namespace
