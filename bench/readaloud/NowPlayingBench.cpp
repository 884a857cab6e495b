// What desktop media controls cost reading: a burst of 10,000 word-progress
// updates (target: under 5 ms of main-thread time, one publication per 5 s of
// the clock), against 10,000 bare sigc++ emissions in the same run; and the
// cover drawn and written (target: under 30 ms).
#include "benchsupport/BenchTiming.h"
#include "readaloud/nowplaying/ReaderNowPlayingArtwork.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"

#include <sigc++/signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace readaloud;

namespace {

constexpr int updates = 10'000;
// At one publication per 5 s of this clock, the 50 s of a burst should give about 10 publications.
constexpr double clockStepSeconds = 0.005; // 50 s of reading in all
constexpr int rounds = 9;

using benchsupport::median;
using benchsupport::milliseconds;

// The smallest playback the controller accepts. The state is a public member so that the burst can
// move the elapsed time directly, and the two handlers are empty because the benchmark has no use
// for commands or interruptions.
struct Reader : ReaderNowPlayingPlayback {
  ReaderNowPlayingState state{
      .title = "A Long Book", .chapter = "Chapter One", .coverIndex = 3, .duration = 3600, .isPlaying = true};
  ReaderNowPlayingState nowPlayingState() const override { return state; }
  void handleRemoteCommand(const ReaderNowPlayingCommand&) override {}
  void handleAudioInterruption(bool, bool) override {}
};

struct Burst {
  double milliseconds = 0;
  int publications = 0;
};

// The second argument is the same variable the controller's clock reads, so advancing it moves the
// controller's time without any waiting. It carries on from one round to the next and so never
// runs backwards.
Burst progressBurst(ReaderNowPlayingController& nowPlaying, double& now) {
  Reader reader;
  nowPlaying.claim(reader);
  nowPlaying.update(reader, true);
  int published = 0;
  // Connected after the claim and the first update, so signals emitted during those calls are not
  // counted.
  auto counting = nowPlaying.stateChanged.connect([&] { ++published; });
  const auto start = Clock::now();
  for (int index = 0; index < updates; ++index) {
    now += clockStepSeconds;
    // Moves by the same step as the clock, as playback at normal speed would.
    reader.state.elapsed += clockStepSeconds;
    nowPlaying.update(reader, false);
  }
  // Taken before the disconnect and the release, which are not part of the burst.
  const auto elapsed = Clock::now() - start;
  // The handler refers to a local counter while the controller outlives this function, so it must
  // be disconnected before returning.
  counting.disconnect();
  // The controller was given a reference to a local reader, so the claim is given up while the
  // reader still exists.
  nowPlaying.release(reader);
  return {milliseconds(elapsed), published};
}

// The yardstick: as many emissions as the burst has updates, each reaching one slot that only
// counts. Checking the count afterwards also gives the loop a result that is used.
double bareEmissions() {
  sigc::signal<void()> signal;
  int received = 0;
  signal.connect([&] { ++received; });
  const auto start = Clock::now();
  for (int index = 0; index < updates; ++index) signal.emit();
  const auto elapsed = Clock::now() - start;
  if (received != updates) std::printf("lost emissions\n");
  return milliseconds(elapsed);
}

} // namespace

int main() {
  // The process id keeps two runs at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-nowplaying-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  double now = 1000;
  auto& nowPlaying = ReaderNowPlayingController::shared();
  // The lambda keeps a reference to the local variable, so the clock must not be read once main
  // has returned.
  nowPlaying.setClock([&now] { return now; });
  nowPlaying.setArtworkFolder(folder);

  std::vector<double> bursts, bare, artwork;
  int publications = 0;
  for (int round = 0; round < rounds; ++round) {
    const Burst burst = progressBurst(nowPlaying, now);
    bursts.push_back(burst.milliseconds);
    // Overwritten in each round: the count printed is the last round's, while the times are
    // medians of all nine.
    publications = burst.publications;
    bare.push_back(bareEmissions());
    // Title and index both change with the round, so no round asks for the same cover as another.
    const std::string title = "Cover " + std::to_string(round);
    const auto start = Clock::now();
    const auto written = ReaderNowPlayingArtwork::write(folder, round, title);
    artwork.push_back(milliseconds(Clock::now() - start));
    if (!written) std::printf("the cover was not written\n");
  }
  std::filesystem::remove_all(folder);

  const double burst = median(bursts);
  const double plain = median(bare);
  std::printf("10,000 progress updates: %.3f ms main thread (target < 5 ms), %d publications over %.0f s "
              "(target: one per 5 s)\n",
              burst, publications, updates * clockStepSeconds);
  std::printf("10,000 bare sigc++ emissions: %.3f ms; ratio %.1f\n", plain, burst / plain);
  std::printf("cover drawn and written: %.2f ms (target < 30 ms)\n", median(artwork));
  return 0;
}
