// The read-aloud text stage of a 120,000-character page (100 rows of 1,200):
// the time from building it in a shown window to its first drawn frame, next
// to the same texts as plain labels in a box in the same run (target: under
// 100 ms), and re-marking the rows on a word event (target: under 2 ms). Run
// under a display (xvfb-run).
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "SampleText.h"
#include "benchsupport/FrameTiming.h"
#include "readaloud/engine/SpeechScheduler.h"
#include "readaloud/text/ReadAloudTextChunker.h"
#include "readaloud/views/ReaderTTSTextStage.h"

using namespace readaloud;

namespace {

constexpr int runs = 5;
constexpr int wordEvents = 2000;
constexpr std::size_t pageCharacters = 120000;

// Speaks nothing: the benchmark measures the views, not the synthesizer.
class SilentEngine : public SpeechEngine {
public:
  void setEventHandler(EventHandler) override {}
  std::vector<ReaderSpeechVoice> installedVoices() override { return {}; }
  std::optional<std::string> defaultVoiceID(const std::string&) override { return std::nullopt; }
  void speak(SpeechUtterance) override { speaking = true; }
  void stopSpeaking() override { speaking = false; }
  void pauseAtNextWord() override {}
  bool continueSpeaking() override { return false; }
  bool isSpeaking() const override { return speaking; }
  bool isPaused() const override { return false; }
  void releaseAudioOutput() override {}

private:
  bool speaking = false;
};

// Seconds from setting the child to the first frame painted after it.
template <typename Make>
double firstFrame(Gtk::Window& window, Make make) {
  const auto start = std::chrono::steady_clock::now();
  auto widget = make();
  window.set_child(*widget);
  benchsupport::waitForPaintedFrame(window, {.queueDraw = false, .until = [&] { return widget->get_mapped(); }});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  window.unset_child();
  return seconds;
}

} // namespace

int main() {
  auto application = Gtk::Application::create("org.talvobrowser.bench.ReadAloudStage");
  const auto chunks = ReadAloudTextChunker::chunks(readaloudbench::englishParagraph(pageCharacters),
                                                   ReadAloudTextChunker::pageChunkLength);
  ReaderSpeechController controller(
      ReaderSpeechControllerDependencies{std::make_unique<SilentEngine>(), mainLoopSpeechScheduler()});

  Gtk::Window window;
  window.set_default_size(900, 760);
  window.present();
  while (!window.get_mapped()) g_main_context_iteration(nullptr, true);

  std::vector<double> stageTimes, labelTimes;
  for (int run = 0; run < runs; ++run) {
    stageTimes.push_back(firstFrame(window, [&] {
      return std::make_unique<ReaderTTSTextStage>(
          controller, ReaderTTSStageValues{.title = "Page", .chunks = chunks, .chapters = {{"Page", 0}}});
    }));
    labelTimes.push_back(firstFrame(window, [&] {
      auto scroller = std::make_unique<Gtk::ScrolledWindow>();
      auto* box = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 16);
      for (const auto& chunk : chunks) {
        auto* label = Gtk::make_managed<Gtk::Label>(chunk);
        label->set_wrap(true);
        label->set_xalign(0);
        box->append(*label);
      }
      scroller->set_child(*box);
      return scroller;
    }));
  }
  std::sort(stageTimes.begin(), stageTimes.end());
  std::sort(labelTimes.begin(), labelTimes.end());
  const double stageTime = stageTimes[runs / 2], labels = labelTimes[runs / 2];
  std::printf("stage of %zu rows (%zu characters), first frame: %.1f ms (target under 100 ms: %s)\n", chunks.size(),
              pageCharacters, stageTime * 1e3, stageTime < 0.1 ? "met" : "MISSED");
  std::printf("plain labels in a box, same texts: %.1f ms; ratio stage / labels: %.2f\n", labels * 1e3,
              stageTime / labels);

  // The rows after the first frame come between frames: the time until the rows the viewport needs are made and drawn.
  {
    const auto start = std::chrono::steady_clock::now();
    ReaderTTSTextStage all(controller, {.title = "Page", .chunks = chunks, .chapters = {{"Page", 0}}});
    window.set_child(all);
    while (all.isMakingRows() || !all.get_mapped()) g_main_context_iteration(nullptr, true);
    // The last rows may have been drawn already: a frame is asked for.
    benchsupport::waitForPaintedFrame(window);
    std::printf("the rows the viewport needs made and drawn: %.1f ms\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e3);
    window.unset_child();
  }

  // Re-marking: the controller moves word by word through the chunks; each move redraws the marks.
  ReaderTTSTextStage stage(controller, {.title = "Page", .chunks = chunks, .chapters = {{"Page", 0}}});
  window.set_child(stage);
  while (!stage.get_mapped()) g_main_context_iteration(nullptr, true);
  controller.start(chunks, {{"Page", 0}}, 0, 0, "Page", 0);
  std::vector<double> times;
  for (int i = 0; i < wordEvents; ++i) {
    // A word event moves the offset; every twentieth moves on to the next chunk.
    if (i % 20 == 0) controller.jumpToChunk((i / 20) % static_cast<int>(chunks.size()));
    const auto start = std::chrono::steady_clock::now();
    stage.follow();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    times.push_back(seconds);
    // Let the marks and any scroll draw before the next event, as the engine's words come apart in time.
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, false);
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2], p99 = times[times.size() * 99 / 100], worst = times.back();
  std::printf("re-marking on a word event: median %.3f ms, 99th percentile %.3f ms, worst %.3f ms "
              "(target under 2 ms: %s)\n",
              median * 1e3, p99 * 1e3, worst * 1e3, p99 < 0.002 ? "met" : "MISSED");
  controller.stop();
  window.unset_child();
  return 0;
}
