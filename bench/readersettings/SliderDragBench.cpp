// A font-size slider drag of 30 steps with two readers open on books of
// 10,000-character chunks: each step's write repaginates both readers; the
// writer keeps its text in view. Measured per step, against laying the same
// two chunks out once in plain Pango layouts in the same run (the ratio).
// Run under a display (xvfb-run), pinned to two cores with taskset; the
// target is under 100 ms a step.
#include <gtkmm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "reader/textreader/TextReaderSettingBindings.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr std::size_t chunkCharacters = 10'000;
constexpr int chunkCount = 6;
constexpr int steps = 30;
constexpr reader::ReaderSize window{1000, 800};

reader::ReaderDocument book(const std::string& tag) {
  reader::ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = tag;
  std::vector<std::string> chunks;
  for (int c = 0; c < chunkCount; ++c) {
    std::string text;
    for (int p = 0; text.size() < chunkCharacters; ++p)
      text += tag + " " + std::to_string(c) + "." + std::to_string(p) +
              ": the lanterns swayed over the water while the boats came home one by one.\n";
    text.resize(chunkCharacters);
    chunks.push_back(std::move(text));
  }
  document.chunks = reader::ReaderChunkList(std::move(chunks));
  return document;
}

using benchsupport::milliseconds;

// False when it did not happen within ten seconds.
bool runUntil(const std::function<bool()>& done) {
  auto context = Glib::MainContext::get_default();
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > deadline) return false;
    context->iteration(false);
  }
  return true;
}

} // namespace

int main() {
  gtk_init();
  Glib::init();
  const fs::path folder = fs::temp_directory_path() / ("talvo-slider-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  runtime::UserDefaults defaults(folder / "defaults.json");

  std::vector<std::unique_ptr<reader::TextReaderModel>> readers;
  for (const char* tag : {"Harbour", "Meadow"}) {
    reader::TextReaderInputs inputs;
    inputs.source = reader::TextReaderSource::inMemory(book(tag));
    readers.push_back(std::make_unique<reader::TextReaderModel>(std::move(inputs), defaults));
    auto& model = *readers.back();
    model.pagination().setScreenGeometry(model.pagination().spreadLayout().spreadGeometry(window));
    model.handleAppear();
  }
  runUntil([&] {
    return std::ranges::all_of(readers, [](auto& r) {
      return r->pagination().paginationReady() && r->pagination().currentPages().size() > 2;
    });
  });
  auto& writer = *readers.front();
  for (int i = 0; i < 3; ++i) writer.pageTurning().turnPage(true);
  const reader::TextReaderSettingBindings bindings(writer);

  bindings.layoutAdjustmentChanged()(true);
  const auto anchor = writer.pagination().layoutAnchorOffset().value_or(-1);
  std::vector<double> times;
  bool kept = true;
  for (int step = 1; step <= steps; ++step) {
    const double size = 12 + step;
    const auto start = Clock::now();
    bindings.fontSize().write(size);
    // Laid out again: the cache holds the current chunk under the new layout.
    const bool settled = runUntil([&] {
      return std::ranges::all_of(readers, [](auto& r) {
        return r->pagination().paginationReady() &&
               r->pagination().cachedPages(r->pagination().currentChunkIndex()).has_value();
      });
    });
    if (!settled) {
      std::printf("step %d: the readers did not lay the chunk out again (%zu and %zu pages, font %.1f)\n", step,
                  readers[0]->pagination().currentPages().size(), readers[1]->pagination().currentPages().size(),
                  readers[0]->settings().fontSize);
      return 1;
    }
    times.push_back(milliseconds(Clock::now() - start));
    bool shown = false;
    for (const auto& page : writer.pagination().currentSpreadPages()) shown = shown || page.range.contains(anchor);
    kept = kept && shown;
  }
  bindings.layoutAdjustmentChanged()(false);

  // The same two chunks laid out once in plain Pango layouts at the last size.
  GtkWidget* probe = g_object_ref_sink(gtk_label_new(""));
  const auto start = Clock::now();
  for (auto& r : readers) {
    PangoLayout* layout = gtk_widget_create_pango_layout(probe, nullptr);
    const auto style = r->pagination().spreadLayout().textStyle();
    PangoFontDescription* font = pango_font_description_from_string(style.font.family.c_str());
    pango_font_description_set_absolute_size(font, style.font.pixelSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, static_cast<int>(r->pagination().screenGeometry().viewport.width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    const auto text = r->loading().scriptConvertedText(r->pagination().currentChunkIndex());
    pango_layout_set_text(layout, text->data(), static_cast<int>(text->size()));
    (void)pango_layout_get_line_count(layout);
    pango_font_description_free(font);
    g_object_unref(layout);
  }
  g_object_unref(probe);
  const double plain = milliseconds(Clock::now() - start);

  std::ranges::sort(times);
  const double median = times[times.size() / 2];
  const double worst = times.back();
  std::printf("slider step, two readers: median %.1f ms, worst %.1f ms (target < 100 ms)\n", median, worst);
  std::printf("plain Pango layout of both chunks once: %.1f ms; ratio median/plain %.1f\n", plain,
              plain > 0 ? median / plain : 0.0);
  std::printf("writer's text kept in view on every step: %s\n", kept ? "yes" : "NO");
  fs::remove_all(folder);
  return worst < 100 && kept ? 0 : 1;
}
