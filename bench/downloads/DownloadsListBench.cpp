// The downloads list with 2,000 records: the time from building the list in a
// shown window to its first drawn frame with rows in it (target under 100 ms),
// and a progress tick of 50 running downloads, timed per changed row up to the
// next drawn frame (target under 0.5 ms a row), each against a list view of
// plain label rows of the same count in the same run. Run under a display
// (xvfb-run).
#include <gtkmm.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "benchsupport/FrameTiming.h"
#include "downloads/list/BrowserDownloadsContent.h"

namespace {

constexpr int recordCount = 2000;
constexpr int runningCount = 50;
constexpr int runs = 5;

using benchsupport::Clock;

bool holdsNamedRow(GtkWidget* widget, std::string_view prefix) {
  if (std::string_view(gtk_widget_get_name(widget)).starts_with(prefix) && gtk_widget_get_mapped(widget)) return true;
  for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
    if (holdsNamedRow(child, prefix)) return true;
  return false;
}

// Spins until a frame was painted in which the widget holds a row of that name.
void untilDrawn(Gtk::Window& window, Gtk::Widget& widget, std::string_view prefix) {
  benchsupport::waitForPaintedFrame(
      window, {.queueDraw = false, .paintedWhen = [&] { return holdsNamedRow(GTK_WIDGET(widget.gobj()), prefix); }});
}

std::vector<ostrel::BrowserDownloadRecord> makeRecords() {
  std::vector<ostrel::BrowserDownloadRecord> records;
  for (int i = 0; i < recordCount; ++i) {
    const bool running = i < runningCount;
    records.emplace_back(
        foundation::UUID::random(), "file-" + std::to_string(i) + ".zip",
        *foundation::URL::parse("https://host" + std::to_string(i % 40) + ".example/f/" + std::to_string(i) + ".zip"),
        std::nullopt, running ? 0.1 : 1.0, 1000 * i, 2000 * i,
        running ? ostrel::BrowserDownloadStatus::downloading : ostrel::BrowserDownloadStatus::failed,
        foundation::Date(0), std::nullopt, std::nullopt);
  }
  return records;
}

// The peer: a list view of one plain label per row.
struct PlainList {
  Glib::RefPtr<Gtk::StringList> strings = Gtk::StringList::create({});
  Gtk::ScrolledWindow scroller;
  Gtk::ListView view;
  PlainList() {
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto* label = Gtk::make_managed<Gtk::Label>();
      label->set_name("plain.row");
      item->set_child(*label);
    });
    factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
      auto object = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
      if (auto* label = dynamic_cast<Gtk::Label*>(item->get_child()); label && object)
        label->set_text(object->get_string());
    });
    view.set_factory(factory);
    view.set_model(Gtk::NoSelection::create(strings));
    scroller.set_child(view);
    scroller.set_vexpand(true);
  }
};

template <typename Work>
double best(Work work) {
  double fastest = 1e9;
  for (int run = 0; run < runs; ++run) fastest = std::min(fastest, work());
  return fastest;
}

} // namespace

int main() {
  auto application = Gtk::Application::create("org.talvobrowser.bench.DownloadsList");
  const auto records = makeRecords();
  Gtk::Window window;
  window.set_default_size(900, 760);
  window.present();
  while (!window.get_mapped()) g_main_context_iteration(nullptr, true);

  // The list's requests go nowhere; no record has a file.
  struct Nobody : BrowserDownloadsContentOwner {
    std::optional<foundation::URL> fileURL(const foundation::UUID&) override { return std::nullopt; }
    void togglePause(const foundation::UUID&) override {}
    void deleteDownload(const foundation::UUID&) override {}
    void retry(const foundation::UUID&, const foundation::URL&) override {}
    void openFile(const foundation::URL&) override {}
    void share(const foundation::URL&) override {}
  } nobody;
  double listTick = 0;
  const double listFirst = best([&] {
    const auto start = Clock::now();
    BrowserDownloadsContent list(records, nobody);
    window.set_child(list);
    // A row's status line joins the row when the row is built for view.
    untilDrawn(window, list, "downloads.desktop.status");
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    // The tick: each running record moves on.
    auto next = records;
    for (int i = 0; i < runningCount; ++i) {
      next[i].progress = 0.2;
      next[i].bytesDownloaded = *next[i].bytesDownloaded + 4096;
    }
    const auto tickStart = Clock::now();
    list.update(next);
    benchsupport::waitForPaintedFrame(window);
    const double tick = std::chrono::duration<double>(Clock::now() - tickStart).count() / runningCount;
    listTick = listTick == 0 ? tick : std::min(listTick, tick);
    window.unset_child();
    return first;
  });

  double plainTick = 0;
  const double plainFirst = best([&] {
    const auto start = Clock::now();
    PlainList plain;
    std::vector<Glib::ustring> texts;
    for (const auto& record : records) texts.push_back(record.fileName);
    plain.strings->splice(0, 0, texts);
    window.set_child(plain.scroller);
    untilDrawn(window, plain.scroller, "plain.row");
    const double first = std::chrono::duration<double>(Clock::now() - start).count();
    const auto tickStart = Clock::now();
    for (int i = 0; i < runningCount; ++i) plain.strings->splice(i, 1, {texts[i] + " "});
    benchsupport::waitForPaintedFrame(window);
    const double tick = std::chrono::duration<double>(Clock::now() - tickStart).count() / runningCount;
    plainTick = plainTick == 0 ? tick : std::min(plainTick, tick);
    window.unset_child();
    return first;
  });

  std::printf("downloads list, %d records, first frame with rows: %.1f ms (target under 100 ms: %s); "
              "plain label list: %.1f ms; ratio %.2f\n",
              recordCount, listFirst * 1e3, listFirst < 0.1 ? "met" : "MISSED", plainFirst * 1e3,
              listFirst / plainFirst);
  std::printf("progress tick, %d running: %.3f ms a row (target under 0.5 ms: %s); plain label list: %.3f ms a row; "
              "ratio %.2f\n",
              runningCount, listTick * 1e3, listTick < 0.0005 ? "met" : "MISSED", plainTick * 1e3,
              listTick / plainTick);
  return 0;
}
