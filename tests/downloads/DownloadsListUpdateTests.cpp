// The downloads list while downloads run: a progress tick changes the row that
// shows the record in place (same widgets, new values), records come and go
// around a running download, and rows the list hands to other records as it
// scrolls follow only the record they show now.
#include <gtest/gtest.h>

#include "palvik/Tooltip.h"
#include <gtkmm.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DownloadsListFixture.h"
#include "downloads/list/BrowserDownloadsContent.h"
#include "downloads/list/DownloadRowText.h"
#include "support/FindWidget.h"
#include "support/MainLoopWait.h"

namespace {

using namespace downloadslist;
using testsupport::namedButton;
using testsupport::namedWidget;

// A reference on a row widget, so a widget made later cannot take its address.
struct HeldWidget {
  GtkWidget* widget;
  explicit HeldWidget(Gtk::Widget& held) : widget(GTK_WIDGET(g_object_ref(held.gobj()))) {}
  ~HeldWidget() { g_object_unref(widget); }
  HeldWidget(const HeldWidget&) = delete;
  HeldWidget& operator=(const HeldWidget&) = delete;
  bool is(const DownloadRowView* row) const { return row && static_cast<const void*>(row->gobj()) == widget; }
};

// Every row on screen shows the current values of the record it names, and
// every listed record in `expectedOnScreen` has a row.
void expectRowsShowTheirRecords(BrowserDownloadsContent& list, ListCalls& calls,
                                const std::vector<BrowserDownloadRecord>& expectedOnScreen = {}) {
  const auto rows = list.shownRows();
  for (auto* row : rows) {
    const auto& listed = list.downloads();
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&](const auto& each) { return each.id == row->record()->id; });
    ASSERT_NE(found, listed.end()) << "a row shows a record the list no longer has";
    SCOPED_TRACE(found->fileName);
    EXPECT_EQ(*row->record(), *found);
    EXPECT_EQ(row->get_name().raw(), "downloads.desktop.row." + found->id.uuidString());
    auto* name = dynamic_cast<Gtk::Label*>(testsupport::findWidget(*row, "downloads.desktop.name"));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->get_text().raw(), found->fileName);
    // The time a running download still needs follows its pace, after the rest.
    EXPECT_TRUE(namedWidget<Gtk::Label>(*row, "downloads.desktop.status")
                    .get_text()
                    .raw()
                    .starts_with(downloadrows::statusText(*found, calls.files.contains(found->id), "en")));
    const bool running = downloadrows::isRunningStatus(found->status);
    EXPECT_EQ(namedWidget<Gtk::ProgressBar>(*row, "downloads.desktop.progress").get_visible(), running);
    if (running) {
      EXPECT_DOUBLE_EQ(namedWidget<Gtk::ProgressBar>(*row, "downloads.desktop.progress").get_fraction(),
                       found->progress);
    }
    EXPECT_EQ(namedButton(*row, "downloads.desktop.pause").get_visible(), running);
    EXPECT_EQ(namedButton(*row, "downloads.desktop.primary").get_visible(), !running);
  }
  for (const auto& record : expectedOnScreen) EXPECT_TRUE(rowOf(list, record.id)) << record.fileName << " has no row";
}

// Rows on screen that still wait for their parts (the list builds a row's
// widgets only once it is in view).
int emptyRowsInView(Gtk::Widget& widget) {
  if (auto* row = dynamic_cast<DownloadRowView*>(&widget)) return row->get_mapped() && !row->isBuilt() ? 1 : 0;
  int count = 0;
  for (auto* child = widget.get_first_child(); child; child = child->get_next_sibling())
    count += emptyRowsInView(*child);
  return count;
}

void advance(BrowserDownloadRecord& record, std::int64_t bytes) {
  record.bytesDownloaded = record.bytesDownloaded.value_or(0) + bytes;
  record.progress = std::min(1.0, static_cast<double>(*record.bytesDownloaded) / 10'000);
}

} // namespace

TEST(DownloadsListTicks, ATickChangesTheShownRowInPlaceThroughPauseAndCompletion) {
  ListCalls calls;
  auto running = record(Status::downloading, "movie.mkv", "https://media.example/m", 500, 1'000, 0.5);
  const auto done = record(Status::completed, "report.pdf", "https://files.example/report.pdf", 10, 2'000);
  calls.files[done.id] = url("file:///downloads/report.pdf");
  BrowserDownloadsContent list({running, done}, calls);
  ShownWidget shown(list);
  TALVO_WAIT_UNTIL(list.shownRows().size() == 2);
  ASSERT_TRUE(rowOf(list, running.id) && rowOf(list, done.id));
  const HeldWidget runningRow(*rowOf(list, running.id));
  const HeldWidget doneRow(*rowOf(list, done.id));
  auto* progress =
      GTK_WIDGET(namedWidget<Gtk::ProgressBar>(*rowOf(list, running.id), "downloads.desktop.progress").gobj());

  struct Step {
    Status status;
    std::int64_t bytes;
    double progress;
    std::string statusLine;
    std::string pauseTooltip; // empty: the pause button is hidden
  };
  const std::vector<Step> steps = {
      {Status::downloading, 750, 0.75, "Downloading · 750 bytes of 1 kB", "Pause Download"},
      {Status::downloading, 800, 0.8, "Downloading · 800 bytes of 1 kB", "Pause Download"},
      {Status::paused, 800, 0.8, "Paused · 800 bytes of 1 kB", "Resume Download"},
      {Status::downloading, 900, 0.9, "Downloading · 900 bytes of 1 kB", "Pause Download"},
      {Status::completed, 1'000, 1, "Completed · 1 kB", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.statusLine);
    running.status = step.status;
    running.bytesDownloaded = step.bytes;
    running.progress = step.progress;
    if (step.status == Status::completed) calls.files[running.id] = url("file:///downloads/movie.mkv");
    list.update({running, done});
    // At once, without a turn of the main loop: the same widgets carry the new values.
    auto* row = rowOf(list, running.id);
    ASSERT_TRUE(runningRow.is(row));
    EXPECT_TRUE(doneRow.is(rowOf(list, done.id)));
    EXPECT_EQ(GTK_WIDGET(namedWidget<Gtk::ProgressBar>(*row, "downloads.desktop.progress").gobj()), progress);
    // A running one may add the time it still needs, once its pace is known.
    EXPECT_TRUE(
        namedWidget<Gtk::Label>(*row, "downloads.desktop.status").get_text().raw().starts_with(step.statusLine));
    EXPECT_EQ(namedButton(*row, "downloads.desktop.pause").get_visible(), !step.pauseTooltip.empty());
    EXPECT_EQ(namedWidget<Gtk::ProgressBar>(*row, "downloads.desktop.progress").get_visible(),
              !step.pauseTooltip.empty());
    if (!step.pauseTooltip.empty()) {
      EXPECT_DOUBLE_EQ(namedWidget<Gtk::ProgressBar>(*row, "downloads.desktop.progress").get_fraction(), step.progress);
      EXPECT_EQ(palvik::tooltipText(namedButton(*row, "downloads.desktop.pause")).raw(), step.pauseTooltip);
    }
  }

  // The row's buttons act on what it shows now.
  auto* row = rowOf(list, running.id);
  ASSERT_TRUE(row);
  ASSERT_TRUE(namedButton(*row, "downloads.desktop.primary").get_visible());
  EXPECT_EQ(namedButton(*row, "downloads.desktop.primary").get_label().raw(), "Open");
  EXPECT_EQ(palvik::tooltipText(namedButton(*row, "downloads.desktop.primary")).raw(), "Open");
  ASSERT_TRUE(namedButton(*row, "downloads.desktop.share").get_sensitive());
  click(namedButton(*row, "downloads.desktop.primary"));
  click(namedButton(*row, "downloads.desktop.share"));
  EXPECT_EQ(calls.log,
            (std::vector<std::string>{"open file:///downloads/movie.mkv", "share file:///downloads/movie.mkv"}));
  expectRowsShowTheirRecords(list, calls, {running, done});
}

TEST(DownloadsListTicks, RecordsComeAndGoAroundARunningDownloadWhileItTicks) {
  ListCalls calls;
  auto running = record(Status::downloading, "movie.mkv", "https://media.example/m", 100, 10'000, 0.01);
  const auto a = record(Status::completed, "a.pdf", "https://files.example/a.pdf", 10, 20);
  const auto b = record(Status::failed, "b.zip", "https://files.example/b.zip", 0);
  const auto c = record(Status::cancelled, "c.txt", "https://files.example/c.txt");
  const auto first = record(Status::failed, "first.iso", "https://files.example/first.iso", 5);
  const auto second = record(Status::failed, "second.iso", "https://files.example/second.iso", 6);
  calls.files[a.id] = url("file:///downloads/a.pdf");
  BrowserDownloadsContent list({running, a, b, c}, calls);
  ShownWidget shown(list);
  TALVO_WAIT_UNTIL(list.shownRows().size() == 4);
  ASSERT_TRUE(rowOf(list, running.id));
  const HeldWidget runningRow(*rowOf(list, running.id));

  struct Step {
    std::string what;
    std::function<std::vector<BrowserDownloadRecord>()> records;
  };
  const std::vector<Step> steps = {
      {"a record comes on top",
       [&] {
         return std::vector{first, running, a, b, c};
       }},
      {"one below goes",
       [&] {
         return std::vector{first, running, a, c};
       }},
      {"the top one is replaced and one below goes",
       [&] {
         return std::vector{second, running, c};
       }},
      {"the download moves to the end",
       [&] {
         return std::vector{second, c, running};
       }},
      {"and back to the top",
       [&] {
         return std::vector{running, second, c};
       }},
      {"everything else goes", [&] { return std::vector{running}; }},
      {"everything comes back", [&] { return std::vector{first, second, running, a, b, c}; }},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    advance(running, 700);
    const auto records = step.records();
    list.update(records);
    TALVO_WAIT_UNTIL(list.shownRows().size() == records.size());
    expectRowsShowTheirRecords(list, calls, records);
    // Records moving around it leave the download's row and its widgets alone.
    EXPECT_TRUE(runningRow.is(rowOf(list, running.id)));
  }

  // It goes itself while it ticks: no row shows it, and a later tick of the others is drawn.
  advance(running, 700);
  list.update({first, second, a, b, c});
  TALVO_WAIT_UNTIL(list.shownRows().size() == 5);
  EXPECT_FALSE(rowOf(list, running.id));
  expectRowsShowTheirRecords(list, calls, {first, second, a, b, c});
  list.update({});
  TALVO_WAIT_UNTIL(list.shownRows().empty());
  EXPECT_TRUE(testsupport::findWidget(list, "downloads.empty")->get_visible());
}

TEST(DownloadsListTicks, RowsTheListHandsOnAsItScrollsFollowOnlyTheRecordTheyShowNow) {
  ListCalls calls;
  constexpr int recordCount = 600;
  constexpr int runningCount = 3;
  std::vector<BrowserDownloadRecord> records;
  for (int i = 0; i < recordCount; ++i) {
    const std::string name = "file-" + std::to_string(i) + ".zip";
    records.push_back(i < runningCount
                          ? record(Status::downloading, name, "https://files.example/" + name, 100, 10'000, 0.01)
                          : record(Status::failed, name, "https://files.example/" + name, i));
  }
  BrowserDownloadsContent list(records, calls);
  ShownWidget shown(list);
  TALVO_WAIT_UNTIL(rowOf(list, records.front().id));
  auto* listView = testsupport::findWidget(list, "downloads.list");
  ASSERT_TRUE(listView);
  auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(listView->get_parent());
  ASSERT_TRUE(scroller);
  const auto scrollTo = [&](const BrowserDownloadRecord& target, double fraction) {
    auto adjustment = scroller->get_vadjustment();
    // The list learns its full height as it goes: scroll again until the row is there.
    TALVO_WAIT_UNTIL(([&] {
      adjustment->set_value(adjustment->get_lower() +
                            fraction *
                                (adjustment->get_upper() - adjustment->get_page_size() - adjustment->get_lower()));
      return rowOf(list, target.id) != nullptr;
    }()));
    TALVO_WAIT_UNTIL(emptyRowsInView(list) == 0);
  };
  const auto tick = [&] {
    for (int i = 0; i < runningCount; ++i) advance(records[i], 1'000);
    list.update(records);
    expectRowsShowTheirRecords(list, calls);
  };

  // Far down the running downloads' rows have gone to other records; their ticks land on none of them.
  scrollTo(records.back(), 1);
  TALVO_WAIT_UNTIL(!rowOf(list, records.front().id));
  for (int i = 0; i < 3; ++i) tick();
  scrollTo(records[recordCount / 2], 0.5);
  tick();
  // Records come and go above the rows on screen while they tick.
  records.insert(records.begin() + runningCount, record(Status::failed, "new.zip", "https://files.example/new.zip", 1));
  records.erase(records.begin() + recordCount / 4);
  tick();
  scrollTo(records.front(), 0);
  TALVO_WAIT_UNTIL(std::all_of(records.begin(), records.begin() + runningCount,
                               [&](const auto& running) { return rowOf(list, running.id) != nullptr; }));
  expectRowsShowTheirRecords(list, calls,
                             std::vector<BrowserDownloadRecord>(records.begin(), records.begin() + runningCount));
  tick();
  ASSERT_TRUE(rowOf(list, records.front().id));
  EXPECT_DOUBLE_EQ(
      namedWidget<Gtk::ProgressBar>(*rowOf(list, records.front().id), "downloads.desktop.progress").get_fraction(),
      records.front().progress);
}
