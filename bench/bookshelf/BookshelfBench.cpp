// A shelf of 1,000 books, from nothing to its first painted frame (target:
// under 100 ms, with only the cards in view built), against a GtkGridView of
// 1,000 plain labels in the same run; and one cover of 160 × 213 drawn into
// an image surface (target: under 1 ms). Run under a display (xvfb-run).
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchsupport/FrameTiming.h"
#include "bookshelf/BookshelfTestShelf.h"
#include "reader/bookshelf/covers/ReaderBookCover.h"
#include "reader/bookshelf/views/ReaderHomeBookshelfView.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace {

using benchsupport::Clock;
using benchsupport::median;
using benchsupport::toNextFrame;
constexpr std::size_t bookCount = 1000;
constexpr int rounds = 15;
constexpr int coverRounds = 400;
constexpr int windowWidth = 1000, windowHeight = 760;

// Setup makes an empty label for a list item and bind fills in the text. GTK reuses labels for
// other rows, so anything that depends on the row belongs in bind.
std::unique_ptr<Gtk::GridView> labelGrid() {
  auto strings = Gtk::StringList::create({});
  for (std::size_t index = 0; index < bookCount; ++index) strings->append("Book " + std::to_string(index));
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect(
      [](const Glib::RefPtr<Gtk::ListItem>& item) { item->set_child(*Gtk::make_managed<Gtk::Label>()); });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && text) label->set_text(text->get_string());
  });
  auto grid = std::make_unique<Gtk::GridView>(Gtk::NoSelection::create(strings), factory);
  grid->set_max_columns(8);
  return grid;
}

} // namespace

int main() {
  testsupport::TempTalvoHome home;
  gtk_init();
  Gtk::init_gtkmm_internals();
  testsupport::TempFolder folder;
  bookshelftest::writeShelf(folder.path(), bookshelftest::numberedTitles(bookCount));
  ReaderLibraryStore library(folder.path());
  // Timings of a smaller shelf could not be compared with the 1,000 labels, so the run stops here.
  if (library.books().size() != bookCount) {
    std::fprintf(stderr, "the shelf did not load (%zu books)\n", library.books().size());
    return 1;
  }

  Gtk::Window window;
  window.set_default_size(windowWidth, windowHeight);
  window.present();
  // The window is on screen before the first round, so opening it is not part of any measured
  // time.
  testsupport::spinUntil([&] { return window.get_mapped(); });

  std::vector<double> shelfTimes, peerTimes;
  std::size_t builtCards = 0;
  for (int round = 0; round < rounds; ++round) {
    std::unique_ptr<ReaderHomeBookshelfView> shelf;
    // The view is built inside the timed call, so the time covers its construction as well as its
    // first frame. The library was loaded earlier and is not included.
    shelfTimes.push_back(toNextFrame(window, [&] {
      shelf = std::make_unique<ReaderHomeBookshelfView>(library, ReaderHomeBookshelfInputs{});
      window.set_child(*shelf);
    }));
    // Read while the view still exists. Each round overwrites it, so the printed count is that of
    // the last round.
    builtCards = shelf->grid().madeCardCount();
    // The shelf leaves the window and is destroyed before the peer is timed, so the window holds
    // one of the two at a time.
    window.unset_child();
    shelf.reset();
    std::unique_ptr<Gtk::ScrolledWindow> peer;
    peerTimes.push_back(toNextFrame(window, [&] {
      peer = std::make_unique<Gtk::ScrolledWindow>();
      // release gives up the unique_ptr's ownership and manage passes it to the scrolled window,
      // which then destroys the grid. With get instead, the grid would have two owners.
      peer->set_child(*Gtk::manage(labelGrid().release()));
      window.set_child(*peer);
    }));
    window.unset_child();
    peer.reset();
  }

  std::vector<double> coverTimes;
  // All rounds draw into this one surface, so allocating it is not part of the cover time.
  auto* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 213);
  for (int round = 0; round < coverRounds; ++round) {
    // Created before the clock starts and destroyed after it stops; only the drawing and the flush
    // are timed.
    cairo_t* cr = cairo_create(surface);
    const auto start = Clock::now();
    drawReaderBookCover(cr, {"Book " + std::to_string(round) + " - Someone", round, false, {}}, 160, 213);
    // Finishes any pending drawing, so that it falls inside the measured time.
    cairo_surface_flush(surface);
    coverTimes.push_back(benchsupport::milliseconds(Clock::now() - start));
    cairo_destroy(cr);
  }
  cairo_surface_destroy(surface);

  // A median keeps a single slow round, such as a first one that fills caches, from shifting the
  // figure. For the ratio below, a shelf of 60 ms against a peer of 40 ms would print 1.50.
  const double shelf = median(shelfTimes), peer = median(peerTimes), cover = median(coverTimes);
  std::printf("bookshelf of %zu books, first frame: %.1f ms (median of %d), %zu cards built (target < 100 ms)\n",
              bookCount, shelf, rounds, builtCards);
  std::printf("GtkGridView of %zu labels, first frame: %.1f ms; ratio %.2f\n", bookCount, peer, shelf / peer);
  std::printf("one cover 160 x 213 drawn: %.3f ms (median of %d; target < 1 ms)\n", cover, coverRounds);
  return 0;
}
