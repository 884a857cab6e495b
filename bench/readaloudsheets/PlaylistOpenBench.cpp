// A 5,000-chapter playlist: from creating the sheet to its first frame, and
// from the centring pass to the frame that shows the current chapter centred
// (target: within 100 ms). The sheet waits 0.15 s before centring on purpose;
// that wait is reported apart. Run under xvfb-run.
#include <gtkmm.h>

#include <chrono>
#include <cstdio>

#include "readaloud/views/sheets/ReaderTTSPlaylistLayout.h"
#include "readaloud/views/sheets/ReaderTTSPlaylistSheet.h"

using Clock = std::chrono::steady_clock;

namespace {
double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
constexpr int chapterCount = 5000;
constexpr std::size_t currentRow = 3777;
} // namespace

int main() {
  gtk_init();
  std::vector<reader::ReaderNavigationChapter> chapters;
  for (int i = 0; i < chapterCount; ++i) chapters.push_back({"Chapter " + std::to_string(i + 1), i * 2});

  const auto created = Clock::now();
  Gtk::Window window;
  window.set_default_size(900, 800);
  ReaderTTSPlaylistSheet sheet({.title = "Book",
                                .chunks = {},
                                .chapters = chapters,
                                .currentIndex = static_cast<std::int64_t>(currentRow) * 2,
                                .bottomInset = 0,
                                .select = {},
                                .close = {}});
  window.set_child(sheet);
  window.present();
  auto* context = g_main_context_default();
  auto& list = sheet.list();
  while (!list.get_mapped() || !list.visibleRow(0)) g_main_context_iteration(context, TRUE);
  const auto firstFrame = Clock::now();
  while (list.pendingCentredRow()) g_main_context_iteration(context, TRUE);
  const auto centringRan = Clock::now();
  while (!list.visibleRow(currentRow)) g_main_context_iteration(context, TRUE);
  const auto centredShown = Clock::now();
  const int height = list.get_child()->get_height();
  const bool centred =
      list.get_vadjustment()->get_value() == readerTTSPlaylistCentredOffset(currentRow, chapterCount, height);

  std::printf("chapters: %d, current row %zu, centred: %s\n", chapterCount, currentRow, centred ? "yes" : "NO");
  std::printf("create to first frame: %.1f ms\n", milliseconds(firstFrame - created));
  std::printf("deliberate wait before centring: %.1f ms\n", milliseconds(centringRan - firstFrame));
  std::printf("centring pass to the centred row shown: %.1f ms\n", milliseconds(centredShown - centringRan));
  std::printf("open, without the deliberate wait: %.1f ms (target < 100 ms)\n",
              milliseconds(firstFrame - created) + milliseconds(centredShown - centringRan));
  window.unset_child();
  return centred ? 0 : 1;
}
