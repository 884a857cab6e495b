// The catalog of a 5,000-chapter book: from creating the drawer to the frame
// that shows the current chapter centred (target: under 100 ms), against a
// plain list view of 5,000 label rows scrolled to the same row in the same
// run (the ratio is printed). Run under xvfb-run.
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "benchsupport/BenchTiming.h"
#include "reader/chrome/ReaderCatalogDrawer.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int chapterCount = 5000;
constexpr std::size_t currentRow = 3777;
constexpr int rowHeight = reader::ReaderCatalogPanel::chapterRowHeight;

using benchsupport::milliseconds;

void spin() { g_main_context_iteration(g_main_context_default(), TRUE); }

// Runs the main loop until `done`; a view that never gets there ends the run
// with what it shows instead of waiting for an event that never comes.
template <typename Done, typename Describe>
void spinUntil(Done done, Describe describe) {
  const auto giveUp = Clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (Clock::now() > giveUp) {
      describe();
      std::exit(1);
    }
    g_main_context_iteration(g_main_context_default(), FALSE);
  }
}

// True once the row at the given index has been laid out inside the list.
bool rowNamed(Gtk::Widget& root, const std::string& name) {
  for (auto* child = root.get_first_child(); child; child = child->get_next_sibling()) {
    if (child->get_name().raw() == name && child->get_mapped()) return true;
    if (rowNamed(*child, name)) return true;
  }
  return false;
}

double openCatalog(Gtk::Window& window, const std::vector<reader::ReaderNavigationChapter>& chapters) {
  const auto start = Clock::now();
  auto drawer = std::make_unique<reader::ReaderCatalogDrawer>();
  reader::TalvoReaderChromeInputs inputs;
  inputs.title = "Book";
  inputs.chapters = chapters;
  inputs.currentChunkIndex = static_cast<std::int64_t>(currentRow) * 2;
  inputs.catalogTab = ReaderCatalogTab::catalog;
  drawer->update(inputs, 900);
  // The drawer starts closed, as in the reader: opening it slides the panel in.
  drawer->setOpen(true);
  window.set_child(*drawer);
  const std::string name = "reader.catalog.chapter." + std::to_string(currentRow * 2);
  auto adjustment = drawer->panel().chapterScrollerForTesting().get_vadjustment();
  spinUntil([&] { return rowNamed(*drawer, name) && adjustment->get_value() > 0; },
            [&] {
              std::printf("catalog never centred: row shown %d, value %.0f, upper %.0f, page %.0f\n",
                          rowNamed(*drawer, name), adjustment->get_value(), adjustment->get_upper(),
                          adjustment->get_page_size());
            });
  const double elapsed = milliseconds(Clock::now() - start);
  window.unset_child();
  return elapsed;
}

double openPlainList(Gtk::Window& window) {
  const auto start = Clock::now();
  std::vector<Glib::ustring> titles;
  for (int i = 0; i < chapterCount; ++i) titles.emplace_back("Chapter " + std::to_string(i + 1));
  auto model = Gtk::StringList::create(titles);
  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_size_request(-1, rowHeight);
    item->set_child(*label);
  });
  factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
    auto* label = dynamic_cast<Gtk::Label*>(item->get_child());
    auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    label->set_text(text->get_string());
    label->set_name("plain." + std::to_string(item->get_position()));
  });
  auto* list = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(model), factory);
  auto scroller = std::make_unique<Gtk::ScrolledWindow>();
  scroller->set_child(*list);
  window.set_child(*scroller);
  auto adjustment = scroller->get_vadjustment();
  bool scrolled = false;
  const std::string name = "plain." + std::to_string(currentRow);
  spinUntil(
      [&] {
        // The list's own row padding makes its rows taller than the label: centre by the rows it lays out.
        const double target = currentRow * adjustment->get_upper() / chapterCount;
        if (!scrolled && adjustment->get_upper() >= chapterCount * rowHeight && adjustment->get_page_size() > 0) {
          adjustment->set_value(target - adjustment->get_page_size() / 2);
          scrolled = true;
        }
        return scrolled && rowNamed(*scroller, name);
      },
      [&] {
        std::printf("plain list never showed its row: scrolled %d, value %.0f, upper %.0f, page %.0f\n", scrolled,
                    adjustment->get_value(), adjustment->get_upper(), adjustment->get_page_size());
      });
  const double elapsed = milliseconds(Clock::now() - start);
  window.unset_child();
  return elapsed;
}

} // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gtk_init();
  Gtk::init_gtkmm_internals();
  std::vector<reader::ReaderNavigationChapter> chapters;
  for (int i = 0; i < chapterCount; ++i) chapters.push_back({"Chapter " + std::to_string(i + 1), i * 2});
  Gtk::Window window;
  window.set_default_size(900, 800);
  Gtk::Label placeholder("…");
  window.set_child(placeholder);
  window.present();
  while (!placeholder.get_mapped()) spin();

  // The first round also loads styles and fonts; the second is the views alone.
  for (const char* run : {"first", "second"}) {
    const double catalog = openCatalog(window, chapters);
    const double plain = openPlainList(window);
    std::printf("%s: catalog opened and centred in %.1f ms; plain list %.1f ms; ratio %.2f (target < 100 ms)\n", run,
                catalog, plain, plain > 0 ? catalog / plain : 0.0);
  }
  return 0;
}
