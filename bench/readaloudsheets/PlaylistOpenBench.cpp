// A 5,000-chapter playlist: from creating the sheet to its first frame, and
// from the centring pass to the frame that shows the current chapter centred
// (target: within 100 ms). The sheet waits 0.15 s before centring on purpose;
// that wait is reported apart. Run under xvfb-run.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>

#include "benchsupport/BenchTiming.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"

using Clock = std::chrono::steady_clock;

namespace {
using benchsupport::milliseconds;
constexpr int chapterCount = 5000;
constexpr std::size_t currentRow = 3777;
} // namespace

int main() {
  gtk_init();
  Gtk::init_gtkmm_internals();
  std::vector<reader::ReaderNavigationChapter> chapters;
  for (int i = 0; i < chapterCount; ++i) chapters.push_back({"Chapter " + std::to_string(i + 1), i * 2});

  // The window is up first, so the figures are the sheet's own.
  Gtk::Window window;
  window.set_default_size(900, 800);
  Gtk::Label placeholder("…");
  window.set_child(placeholder);
  window.present();
  while (!placeholder.get_mapped()) g_main_context_iteration(g_main_context_default(), TRUE);

  bool allCentred = true;
  // The first opening also loads the sheets' style and fonts; the second is the sheet alone.
  for (const char* run : {"first", "second"}) {
    const auto created = Clock::now();
    auto sheet = std::make_unique<ReaderTTSPlaylistSheet>(
        ReaderTTSPlaylistSheetInputs{.title = "Book",
                                     .chapters = chapters,
                                     .currentIndex = static_cast<std::int64_t>(currentRow) * 2,
                                     .bottomInset = 0,
                                     .select = {},
                                     .close = {}});
    window.set_child(*sheet);
    auto* context = g_main_context_default();
    auto& list = sheet->list();
    while (!list.get_mapped() || (!list.visibleRow(0) && !list.visibleRow(currentRow)))
      g_main_context_iteration(context, TRUE);
    const auto firstFrame = Clock::now();
    while (list.pendingCentredRow()) g_main_context_iteration(context, TRUE);
    const auto centringRan = Clock::now();
    while (!list.visibleRow(currentRow)) g_main_context_iteration(context, TRUE);
    const auto centredShown = Clock::now();
    const int height = list.get_child()->get_height();
    const bool centred =
        list.get_vadjustment()->get_value() == readerTTSPlaylistCentredOffset(currentRow, chapterCount, height);
    allCentred = allCentred && centred;
    const double open = milliseconds(firstFrame - created);
    const double wait = milliseconds(centringRan - firstFrame);
    const double centring = milliseconds(centredShown - centringRan);
    std::printf("%s opening: %d chapters, row %zu centred: %s\n", run, chapterCount, currentRow,
                centred ? "yes" : "NO");
    std::printf("  create to first frame %.1f ms, then the deliberate wait %.1f ms, centring to shown %.1f ms\n", open,
                wait, centring);
    std::printf("  open without the deliberate wait: %.1f ms (target < 100 ms)\n", open + centring);
    window.set_child(placeholder);
  }
  window.unset_child();
  return allCentred ? 0 : 1;
}
