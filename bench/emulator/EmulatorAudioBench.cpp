// The emulator's sound path through GStreamer (fakesink playing at the
// buffers' times):
//   1. converting and queuing one frame's sound of 4,096 audio frames, against
//      a plain copy of the same samples in the same run (goal: under 50 us);
//   2. from enqueue to the sink rendering the buffer, with frames handed over
//      at 60 fps as the frame loop does (goal: under 6 frames).
#include "benchsupport/BenchTiming.h"
#include "emulator/EmulatorAudioPlayer.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/MainLoop.h"

#include <glib.h>
#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace emulator;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kFullFrameValues = 8192; // 4,096 stereo frames
constexpr int kQueueRounds = 300;
constexpr double kQueueGoalMicroseconds = 50;
constexpr double kFps = 60;
// At 60 fps, 600 frames make the paced part last about ten seconds.
constexpr int kPacedFrames = 600;
constexpr double kLatencyGoalFrames = 6;

using benchsupport::percentile;

double microsecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// A square wave in interleaved stereo: i / 2 gives both values of a pair the same level. It turns
// over every 50 frames, so a period is 100 frames, or 480 Hz at 48,000 frames a second.
std::vector<std::int16_t> toneSamples(std::size_t values) {
  std::vector<std::int16_t> samples(values);
  for (std::size_t i = 0; i < values; ++i) samples[i] = std::int16_t((i / 2) % 100 < 50 ? 8000 : -8000);
  return samples;
}

// Returns the first sink the iterator yields, or null. The dup takes a reference of the caller's
// own, which outlives the unset of the iterator's value and must be released with
// gst_object_unref.
GstElement* firstSink(GstElement* pipeline) {
  GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(pipeline));
  GValue item = G_VALUE_INIT;
  GstElement* sink = nullptr;
  if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) sink = GST_ELEMENT(g_value_dup_object(&item));
  g_value_unset(&item);
  gst_iterator_free(sinks);
  return sink;
}

bool benchQueueing() {
  EmulatorAudioPlayer player;
  if (!player.start(kRate)) return false;
  const auto samples = toneSamples(kFullFrameValues);
  std::vector<double> queueTimes, copyTimes;
  // Writing a copied sample to a volatile keeps the compiler from dropping the copy that is being
  // timed.
  volatile std::int16_t keep = 0;
  for (int round = 0; round < kQueueRounds; ++round) {
    // Each round starts with an empty queue, so every one of its six frames is queued.
    player.pause();
    if (!player.resume()) return false;
    for (int i = 0; i < EmulatorAudioPlayer::maximumQueuedBuffers; ++i) {
      auto start = Clock::now();
      player.enqueue(samples);
      queueTimes.push_back(microsecondsSince(start));
      start = Clock::now();
      std::vector<std::int16_t> copy(samples.begin(), samples.end());
      keep = copy[i];
      copyTimes.push_back(microsecondsSince(start));
    }
  }
  (void)keep;
  // 300 rounds of six buffers of 4,096 frames make 7,372,800. A single dropped buffer leaves the
  // player's count short, and the function then returns false, because the median would include
  // calls that queued nothing.
  const std::int64_t expected = std::int64_t(kQueueRounds) * EmulatorAudioPlayer::maximumQueuedBuffers * 4096;
  const double median = percentile(queueTimes, 0.5);
  const double copyMedian = percentile(copyTimes, 0.5);
  // The goal is judged on the median: on a shared machine the tail is the
  // scheduler's (another thread preempting the main thread), not the player's.
  std::printf("convert and queue 4,096 frames: median %.2f us, p95 %.2f us (goal under %.0f us) %s\n"
              "  plain copy of the same samples: median %.2f us; ratio %.1f\n"
              "  frames queued %lld of %lld\n",
              median, percentile(queueTimes, 0.95), kQueueGoalMicroseconds,
              median < kQueueGoalMicroseconds ? "[ok]" : "[MISSED]", copyMedian, median / copyMedian,
              static_cast<long long>(player.scheduledFrames()), static_cast<long long>(expected));
  player.stop();
  return player.scheduledFrames() == expected;
}

// Render times, written by the sink's streaming thread.
struct RenderLog {
  // Sized in full up front, so the streaming thread never reallocates it.
  std::vector<Clock::time_point> times = std::vector<Clock::time_point>(kPacedFrames);
  std::atomic<int> count = 0;
};

// The time is written before the count is stored, so a main thread that reads a count of n can
// read the first n times. One thread writes, so a separate load and store are enough.
void onHandoff(GstElement*, GstBuffer*, GstPad*, gpointer data) {
  auto* log = static_cast<RenderLog*>(data);
  const int index = log->count.load();
  if (index < kPacedFrames) log->times[index] = Clock::now();
  log->count.store(index + 1);
}

bool benchLatency() {
  EmulatorAudioPlayer player;
  if (!player.start(kRate)) return false;
  GstElement* sink = firstSink(player.pipelineElement());
  if (!sink) return false;
  RenderLog rendered;
  // fakesink emits handoff only when this property is on.
  g_object_set(sink, "signal-handoffs", TRUE, nullptr);
  g_signal_connect(sink, "handoff", G_CALLBACK(onHandoff), &rendered);

  // One video frame's worth: 2 * 48,000 / 60 = 1,600 values, or 800 stereo frames.
  const auto samples = toneSamples(std::size_t(2 * kRate / kFps));
  const auto frameTime = std::chrono::duration<double>(1 / kFps);
  std::vector<Clock::time_point> queuedAt;
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  const auto begin = Clock::now();
  int handed = 0;
  auto ticks = runtime::runEvery(std::chrono::milliseconds(1), [&] {
    // Due times are counted from begin, so a late tick does not shift later frames; the loop hands
    // over all that are due. Frame 60 is due one second after begin.
    while (handed < kPacedFrames && Clock::now() >= begin + handed * frameTime) {
      const auto before = player.scheduledFrames();
      const auto now = Clock::now();
      player.enqueue(samples);
      // Only buffers the player accepted get a start time. A dropped one never reaches the sink,
      // and an entry for it would pair each later start with the wrong render time.
      if (player.scheduledFrames() != before) queuedAt.push_back(now);
      ++handed;
    }
    // The timer goes on after the last frame until the sink has rendered as many buffers as were
    // queued, so the latency loop below finds a time for each.
    if (handed < kPacedFrames || rendered.count.load() < int(queuedAt.size())) return true;
    g_main_loop_quit(loop);
    return false;
  });
  g_main_loop_run(loop);
  g_main_loop_unref(loop);
  player.stop();
  // The reference from firstSink keeps the sink alive past stop. The handler goes before rendered,
  // a local it points to, leaves scope.
  g_signal_handlers_disconnect_by_data(sink, &rendered);
  gst_object_unref(sink);

  std::vector<double> latencies;
  // One frame is about 16,667 us, so a delay of 50 ms counts as 3 frames and the goal of 6 is 100
  // ms.
  const double frameMicroseconds = 1e6 / kFps;
  for (std::size_t i = 0; i < queuedAt.size(); ++i)
    latencies.push_back(std::chrono::duration<double, std::micro>(rendered.times[i] - queuedAt[i]).count() /
                        frameMicroseconds);
  const double p95 = percentile(latencies, 0.95);
  std::printf("enqueue to sink at %.0f fps, %d frames (%zu queued): median %.2f frames, p95 %.2f, max %.2f "
              "(goal under %.0f frames) %s\n",
              kFps, kPacedFrames, queuedAt.size(), percentile(latencies, 0.5), p95,
              *std::max_element(latencies.begin(), latencies.end()), kLatencyGoalFrames,
              p95 < kLatencyGoalFrames ? "[ok]" : "[MISSED]");
  return true;
}

} // namespace

int main() {
  // Set before either player starts, replacing any value from the environment.
  setenv(runtime::AudioSinkSetting::environmentVariable, "fakesink", 1);
  const bool queued = benchQueueing();
  const bool paced = benchLatency();
  if (!queued || !paced) std::fprintf(stderr, "the sound pipeline did not run\n");
  // A missed goal shows only in the printed text; the exit status tells whether both parts ran and
  // the first queued every buffer.
  return queued && paced ? 0 : 1;
}
