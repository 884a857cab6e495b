// From start() to the first buffer at the sink for a 1,200-character
// paragraph (target: under 50 ms), against espeak-ng synthesising the same
// paragraph into memory in the same run. Plays into fakesink.
#include "SampleText.h"
#include "benchsupport/BenchTiming.h"

#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/engine/EspeakSpeechEngine.h"
#include "readaloud/engine/EspeakWorker.h"
#include "runtime/AudioSinkSetting.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <vector>

using Clock = std::chrono::steady_clock;
using namespace readaloud;

namespace {

constexpr int rounds = 9;

using benchsupport::median;
using benchsupport::milliseconds;

// espeak alone: the whole paragraph into memory.
double synthesisIntoMemory(const std::string& text) {
  // Joins the worker's callbacks to this function. The callbacks write to locals by reference, so
  // the function must not return before finish has set the promise.
  std::promise<void> done;
  std::vector<std::int16_t> samples;
  const auto start = Clock::now();
  EspeakWorker::shared().synthesize({
      .dataFolder = std::nullopt,
      .text = text,
      .voiceID = std::string("gmw/en-US"),
      .languageIdentifier = "en",
      .wordsPerMinute = 175,
      .begin = [] { return true; },
      .deliver =
          [&](const std::int16_t* block, int count, std::vector<EspeakWordMark>) {
            // The vector starts empty and reserves nothing, so the cost of growing it is part of
            // the measured time.
            samples.insert(samples.end(), block, block + count);
            return true;
          },
      .finish = [&](bool) { done.set_value(); },
  });
  // Blocks this thread without running the main loop; the synthesis therefore has to finish
  // without help from it.
  done.get_future().wait();
  return milliseconds(Clock::now() - start);
}

double startToFirstBuffer(const std::string& text) {
  std::atomic<bool> reached = false;
  // Kept as a bare tick count of the steady clock, so that it fits in an atomic. The elapsed time
  // is that count less the start's own count.
  std::atomic<Clock::rep> reachedAt = 0;
  EspeakSpeechEngine::Options options;
  options.output.bufferReachedSink = [&] {
    // The exchange returns the old value, so only the first buffer finds false and records a time;
    // later buffers leave it alone.
    if (!reached.exchange(true)) reachedAt = Clock::now().time_since_epoch().count();
  };
  ReaderSpeechController controller(
      ReaderSpeechControllerDependencies{std::make_unique<EspeakSpeechEngine>(options), mainLoopSpeechScheduler()});
  // Controller and engine are already built, so the figure covers start() and what follows, not
  // their construction.
  const auto start = Clock::now();
  controller.start({text}, {}, 0, 0, "Bench", 0);
  while (!reached) g_main_context_iteration(nullptr, FALSE);
  const double elapsed = milliseconds(Clock::duration(reachedAt.load()) - start.time_since_epoch());
  // The buffer hook refers to this function's locals, so playback is stopped before they go. The
  // elapsed time has been worked out by then and does not include the stop.
  controller.stop();
  return elapsed;
}

} // namespace

int main() {
  // Set before the first engine is created, so that the warm-up run already plays into the fake
  // sink.
  g_setenv(runtime::AudioSinkSetting::environmentVariable, "fakesink", TRUE);
  const std::string paragraph = readaloudbench::englishParagraph(1200);
  // Warm up: espeak's data, GStreamer's registry and the voice list load once.
  EspeakWorker::shared().setup(std::nullopt);
  // Both warm-up results are dropped; they only take the one-time loading out of the rounds.
  startToFirstBuffer(paragraph);
  synthesisIntoMemory(paragraph);

  std::vector<double> starts, syntheses;
  // The two measurements alternate within each round, so a slow spell of the machine falls on both
  // and disturbs their ratio less.
  for (int round = 0; round < rounds; ++round) {
    starts.push_back(startToFirstBuffer(paragraph));
    syntheses.push_back(synthesisIntoMemory(paragraph));
  }
  const double start = median(starts);
  const double synthesis = median(syntheses);
  std::printf("start to first buffer at the sink (1,200 characters): %.2f ms (target < 50 ms)\n", start);
  std::printf("espeak-ng synthesising the paragraph into memory: %.2f ms; ratio %.3f\n", synthesis, start / synthesis);
  return 0;
}
