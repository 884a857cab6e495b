// The library sheet on a history of 2,000 entries: the time from building the
// sheet in a shown window to its first drawn frame with rows in it. Target:
// under 100 ms. Run under a display (xvfb-run).
#include <gtkmm.h>

#include <chrono>
#include <cstdio>

#include "HistorySheetFixture.h"
#include "benchsupport/FrameTiming.h"

namespace {

constexpr int entryCount = 2000;
constexpr int runs = 5;

bool holdsRow(GtkWidget* widget) {
  if (std::string_view(gtk_widget_get_name(widget)) == "collection.row" && gtk_widget_get_mapped(widget)) return true;
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (holdsRow(child)) return true;
  return false;
}

} // namespace

int main() {
  // gtkmm wraps its widgets once the application object exists.
  auto application = Gtk::Application::create("org.talvobrowser.bench.LibraryHistorySheet");
  const auto history = benchhistory::history(entryCount);
  const auto quiet = benchhistory::quietFavicons();
  // The sheet's requests go nowhere.
  struct : BrowserCollectionOwner {
  } noRequests;
  double best = 1e9;
  for (int run = 0; run < runs; ++run) {
    Gtk::Window window;
    window.set_default_size(900, 760);
    window.present();
    while (!window.get_mapped()) g_main_context_iteration(nullptr, true);
    const auto start = std::chrono::steady_clock::now();
    BrowserCollectionView sheet(BrowserCollectionSection::history, std::nullopt, {{}, {}, history}, noRequests, {},
                                quiet);
    window.set_child(sheet);
    benchsupport::waitForPaintedFrame(
        window, {.queueDraw = false, .paintedWhen = [&] { return holdsRow(GTK_WIDGET(sheet.gobj())); }});
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    window.unset_child();
  }
  std::printf("history section, %d entries, first frame with rows: %.1f ms (target under 100 ms: %s)\n", entryCount,
              best * 1e3, best < 0.1 ? "met" : "MISSED");
  return 0;
}
