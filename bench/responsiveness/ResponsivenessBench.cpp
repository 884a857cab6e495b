// Actions a person takes, each driven through its real widget in a shown
// window: the longest time the main loop went without answering while the
// action ran (a 1 ms probe), and the time until its result was on screen.
// Prints one table with each action's bar. A plain GtkListView of label rows
// is measured in the same run for comparison. Run under a display
// (xvfb-run), pinned to two cores (taskset -c 0,1). Each figure is the median
// of three runs.
#define ZX_USE_UTF8 1

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtkmm.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../library/HistorySheetFixture.h"
#include "AddressSwipeRows.h"
#include "ContentBlockingRows.h"
#include "ReaderPageRows.h"
#include "ReaderRows.h"
#include "ResponsivenessStage.h"
#include "TabOverviewRows.h"
#include "ai/views/TalvoAICenterParts.h"
#include "app/launch/RendererChoice.h"
#include "export/TalvoSavedPagesView.h"
#include "language/AppLanguage.h"
#include "library/BrowserCollectionView.h"
#include "runtime/BackgroundWork.h"
#include "userscripts/views/TalvoScriptsView.h"
#include "web/scanner/TalvoQRScannerView.h"

namespace {

using namespace responsiveness;

constexpr double pieceBarMs = 2;

// A script of about 2 MB: its metadata block, then a long body.
std::filesystem::path writeLargeScript(const std::filesystem::path& folder) {
  std::string text = "// ==UserScript==\n// @name Large script\n// @version 1\n// @match https://*/*\n"
                     "// ==/UserScript==\n";
  while (text.size() < 1'990'000) text += "console.log('a line of the script body, long enough to count');\n";
  const auto path = folder / "large.user.js";
  std::ofstream(path) << text;
  return path;
}

Row openLargeScript(const std::filesystem::path& folder) {
  const auto path = writeLargeScript(folder);
  Stage stage;
  // The manager's requests go nowhere.
  struct Nobody : TalvoScriptsOwner {
    void setEnabled(const std::string&, bool) override {}
    void resetDomainOverride() override {}
    void install(const UserScriptRecord&) override {}
    void save(const UserScriptRecord&) override {}
    void remove(const std::string&) override {}
    void download(const foundation::URL&, std::function<void(DownloadResult)>) override {}
    void openURL(const foundation::URL&) override {}
    void dismiss() override {}
  } nobody;
  TalvoScriptsView view({}, nobody);
  stage.window.set_child(view);
  stage.waitUntilPainted([] { return true; });
  return timeAction(
      "open a 2 MB user script", std::nullopt, stage, [&] { view.sheet().importScriptFile(path); },
      [&] { return view.sheet().state().screen == ScriptsScreen::detail; });
}

// A 4000 x 3000 photo with a QR code in the middle, as a JPEG.
std::filesystem::path writePhoto(const std::filesystem::path& folder) {
  constexpr int width = 4000, height = 3000, codeSize = 900;
  GdkPixbuf* photo = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  guint8* pixels = gdk_pixbuf_get_pixels(photo);
  const int stride = gdk_pixbuf_get_rowstride(photo);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      guint8* p = pixels + static_cast<std::size_t>(y) * stride + x * 3;
      p[0] = p[1] = p[2] = static_cast<guint8>(120 + ((x * 7 + y * 13) % 40));
    }
  ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
  writer.setMargin(4);
  const ZXing::BitMatrix matrix = writer.encode("https://talvobrowser.example/scan", codeSize, codeSize);
  const int left = (width - matrix.width()) / 2, top = (height - matrix.height()) / 2;
  for (int y = 0; y < matrix.height(); ++y)
    for (int x = 0; x < matrix.width(); ++x) {
      guint8* p = pixels + static_cast<std::size_t>(top + y) * stride + (left + x) * 3;
      p[0] = p[1] = p[2] = matrix.get(x, y) ? 20 : 240;
    }
  const auto path = folder / "photo.jpg";
  gdk_pixbuf_save(photo, path.c_str(), "jpeg", nullptr, "quality", "90", nullptr);
  g_object_unref(photo);
  return path;
}

Row scanPhoto(const std::filesystem::path& folder) {
  const auto path = writePhoto(folder);
  Stage stage;
  std::optional<std::string> found;
  TalvoQRScannerView view([] {}, [&](const std::string& text) { found = text; });
  stage.window.set_child(view);
  stage.waitUntilPainted([] { return true; });
  auto row = timeAction(
      "QR from a 12 MP JPEG", std::nullopt, stage, [&] { view.scanPicture(path); },
      [&] { return view.scansRunning() == 0; });
  if (!found) row.action += " (no code found)";
  return row;
}

// Each piece lands in its own main-loop turn, as pieces from the network do.
Row streamAnswer() {
  constexpr int pieceCount = 2000;
  Stage stage;
  Gtk::ScrolledWindow scroller;
  Gtk::Box list(Gtk::Orientation::VERTICAL, 12);
  TalvoAIMessageBubble bubble({foundation::UUID::random(), TalvoAIMessage::Role::assistant, ""});
  list.append(bubble);
  scroller.set_child(list);
  stage.window.set_child(scroller);
  stage.waitUntilPainted([] { return true; });
  int sent = 0;
  runtime::SourceHandle feed;
  auto row = timeAction(
      "AI answer of 2,000 streamed pieces", pieceBarMs, stage,
      [&] {
        feed = runtime::runEvery(std::chrono::milliseconds(0), [&] {
          bubble.appendText("word" + std::to_string(sent) + (sent % 12 == 11 ? ".\n" : " "));
          auto adjustment = scroller.get_vadjustment();
          adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
          return ++sent < pieceCount;
        });
      },
      [&] { return sent == pieceCount; });
  row.resultMs /= pieceCount;
  row.resultUnit = "ms/piece";
  return row;
}

Row historySheet() {
  constexpr int entryCount = 2000;
  const auto history = benchhistory::history(entryCount);
  const auto quiet = benchhistory::quietFavicons();
  Stage stage;
  std::unique_ptr<BrowserCollectionView> sheet;
  // The sheet's requests go nowhere.
  struct : BrowserCollectionOwner {
  } noRequests;
  return timeAction(
      "history sheet, 2,000 entries", firstRowsBarMs, stage,
      [&] {
        sheet = std::make_unique<BrowserCollectionView>(
            BrowserCollectionSection::history, std::nullopt, BrowserCollectionValues{{}, {}, history}, noRequests,
            std::map<BrowserCollectionSection, BrowserCollectionSectionContent>{}, quiet);
        stage.window.set_child(*sheet);
      },
      [&] { return findNamed(GTK_WIDGET(stage.window.gobj()), "collection.row") != nullptr; });
}

Row savedPages() {
  constexpr int pageCount = 5000;
  std::vector<SavedPageRecord> pages;
  const auto now = foundation::Date::now();
  for (int i = 0; i < pageCount; ++i) {
    const auto id = foundation::UUID::random();
    pages.push_back(
        {id, "Saved article " + std::to_string(i),
         *foundation::URL::parse("https://news" + std::to_string(i % 200) + ".example/story/" + std::to_string(i)),
         SavedPageRecord::archiveFileName(id), wholeMilliseconds(now.addingTimeInterval(-i * 3600.0))});
  }
  Stage stage;
  std::unique_ptr<TalvoSavedPagesView> view;
  return timeAction(
      "saved pages, 5,000 entries", firstRowsBarMs, stage,
      [&] {
        view = std::make_unique<TalvoSavedPagesView>(pages, TalvoSavedPagesActions{});
        stage.window.set_child(*view);
      },
      [&] { return findNamed(GTK_WIDGET(stage.window.gobj()), "savedPages.row.0") != nullptr; });
}

// The comparison: GTK's own lazy list of 5,000 label rows.
Row plainListView() {
  constexpr int itemCount = 5000;
  Stage stage;
  std::unique_ptr<Gtk::ScrolledWindow> scroller;
  auto row = timeAction(
      "plain GtkListView, 5,000 label rows", std::nullopt, stage,
      [&] {
        std::vector<Glib::ustring> items;
        for (int i = 0; i < itemCount; ++i) items.push_back("Row " + std::to_string(i));
        auto factory = Gtk::SignalListItemFactory::create();
        factory->signal_setup().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
          auto* label = Gtk::make_managed<Gtk::Label>();
          label->set_name("plain.row");
          item->set_child(*label);
        });
        factory->signal_bind().connect([](const Glib::RefPtr<Gtk::ListItem>& item) {
          auto text = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
          static_cast<Gtk::Label*>(item->get_child())->set_text(text->get_string());
        });
        auto view = Gtk::make_managed<Gtk::ListView>(Gtk::NoSelection::create(Gtk::StringList::create(items)), factory);
        scroller = std::make_unique<Gtk::ScrolledWindow>();
        scroller->set_child(*view);
        stage.window.set_child(*scroller);
      },
      [&] { return findNamed(GTK_WIDGET(stage.window.gobj()), "plain.row") != nullptr; });
  row.isComparison = true;
  return row;
}

// The shared machine is noisy: each action runs a few times, each figure the median.
Row medianOfRuns(const std::function<Row()>& action) {
  constexpr int runs = 3;
  std::vector<Row> results;
  for (int run = 0; run < runs; ++run) results.push_back(action());
  std::vector<double> gaps, times;
  for (const auto& row : results) {
    gaps.push_back(row.longestGapMs);
    times.push_back(row.resultMs);
  }
  Row row = results.front();
  row.longestGapMs = benchsupport::median(gaps);
  row.resultMs = benchsupport::median(times);
  // One run that crashed is the row's result: a median of the others would hide it.
  int faults = 0;
  for (const auto& each : results) {
    if (each.fault.empty()) continue;
    if (faults++ == 0) row.fault = each.fault;
  }
  if (faults > 0) row.fault += fmt::format(" in {} of {} runs", faults, runs);
  return row;
}

void printTable(const std::vector<Row>& rows) {
  std::printf("%-40s %12s %16s  %-34s %s\n", "action", "longest gap", "time to result", "bar", "met");
  for (const auto& row : rows) {
    const std::string result =
        fmt::format(fmt::runtime(row.resultUnit == "ms" ? "{:.1f} {}" : "{:.3f} {}"), row.resultMs, row.resultUnit);
    const std::string bar =
        row.resultBarMs ? fmt::format("gap <= {:.0f} ms, result <= {:g} {}", gapBarMs, *row.resultBarMs, row.resultUnit)
                        : fmt::format("gap <= {:.0f} ms", gapBarMs);
    if (!row.fault.empty()) {
      std::printf("%-40s %12s %16s  %-34s %s\n", row.action.c_str(), "-", "-", bar.c_str(), row.fault.c_str());
      continue;
    }
    std::printf("%-40s %9.1f ms %16s  %-34s %s\n", row.action.c_str(), row.longestGapMs, result.c_str(), bar.c_str(),
                row.isComparison ? "(comparison)"
                : row.met()      ? "met"
                                 : "MISSED");
  }
}

} // namespace

int main(int argc, char** argv) {
  char folderTemplate[] = "/tmp/talvo-responsiveness-XXXXXX";
  const std::filesystem::path folder = g_mkdtemp(folderTemplate);
  g_setenv("TALVO_HOME", folder.c_str(), TRUE);
  // GTK draws as it does in the program on this machine.
  app::applyRendererChoice();
  // gtkmm wraps its widgets once the application object exists.
  auto application = Gtk::Application::create("org.talvobrowser.bench.Responsiveness");
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  // The program's windows show their texts, numbers among them, from their first frame: no action a
  // person takes there is the first to read the string tables or the language's digits.
  (void)AppLanguage::localized("reader.currentReadingAt", std::string("1"));
  if (auto code = runFreshRow(argc, argv, folder)) {
    // As the program's main does: work still on the pool ends before the exit handlers run.
    runtime::endBackgroundWork();
    std::filesystem::remove_all(folder);
    return *code;
  }
  std::vector<Action> actions = {
      {"script", [&] { return openLargeScript(folder); }},
      {"qr", [&] { return scanPhoto(folder); }},
      {"ai", streamAnswer},
      {"history", historySheet},
      {"savedpages", savedPages},
      {"plainlist", plainListView},
  };
  for (auto& action : contentBlockingActions()) actions.push_back(std::move(action));
  for (auto& action : readerActions(folder)) actions.push_back(std::move(action));
  for (auto& action : readerPageActions(folder)) actions.push_back(std::move(action));
  for (auto& action : addressSwipeActions(folder)) actions.push_back(std::move(action));
  for (auto& action : tabOverviewActions(folder)) actions.push_back(std::move(action));
  // A name on the command line runs only that action.
  std::vector<Row> rows;
  for (const auto& [name, action] : actions)
    if (argc < 2 || name == argv[1]) rows.push_back(medianOfRuns(action));
  printTable(rows);
  runtime::endBackgroundWork();
  std::filesystem::remove_all(folder);
  bool allMet = true;
  for (const auto& row : rows) allMet = allMet && (row.isComparison || row.met());
  return allMet ? 0 : 2;
}
