/*
 * Gives the list's tests their data, a real window and a record of what the list asked for. A test
 * builds records in memory, shows the list in a window so that it is laid out, presses a row's
 * button and then reads the owner's log. No file is touched and no download is started here.
 */
#pragma once
// Records, a shown window and the list's calls for the downloads list's tests.
#include <gtkmm.h>

#include <map>
#include <string>
#include <vector>

#include "downloads/list/BrowserDownloadsContent.h"
#include "support/MainLoopWait.h"

namespace downloadslist {

using ostrel::BrowserDownloadRecord;
using Status = ostrel::BrowserDownloadStatus;

// The text must be a valid address, since the result is dereferenced unchecked.
inline foundation::URL url(const std::string& text) { return *foundation::URL::parse(text); }

// Each call makes a new id, so two records with equal arguments are still different rows.
inline BrowserDownloadRecord record(Status status, std::string name = "file.bin",
                                    std::string source = "https://files.example/file.bin",
                                    std::optional<std::int64_t> downloaded = std::nullopt,
                                    std::optional<std::int64_t> total = std::nullopt, double progress = 0) {
  return BrowserDownloadRecord(foundation::UUID(), std::move(name), url(source), std::nullopt, progress, downloaded,
                               total, status, foundation::Date(0), std::nullopt, std::nullopt);
}

// Emits the signal directly, so the handlers have run by the time this returns and no wait is
// needed.
inline void click(Gtk::Widget& button) { g_signal_emit_by_name(button.gobj(), "clicked"); }

struct ShownWidget {
  Gtk::Window window;
  explicit ShownWidget(Gtk::Widget& widget) {
    window.set_default_size(800, 600);
    window.set_child(widget);
    window.present();
    testsupport::spinUntil([&] { return widget.get_width() > 0; });
  }
  // Releases the widget before the window goes, as the test owns it.
  ~ShownWidget() { window.unset_child(); }
};

struct ListCalls : BrowserDownloadsContentOwner {
  std::vector<std::string> log;
  // Filled by the test. An id left out has no file, and fileURL() then answers nullopt.
  std::map<foundation::UUID, foundation::URL> files;

  std::optional<foundation::URL> fileURL(const foundation::UUID& id) override {
    const auto found = files.find(id);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  void togglePause(const foundation::UUID&) override { log.push_back("pause"); }
  void deleteDownload(const foundation::UUID&) override { log.push_back("delete"); }
  void retry(const foundation::UUID&, const foundation::URL& url) override { log.push_back("retry " + url.string()); }
  void openFile(const foundation::URL& url) override { log.push_back("open " + url.string()); }
  void share(const foundation::URL& url) override { log.push_back("share " + url.string()); }
};

// Returns the list's own row, or nullptr when the id is not shown.
inline DownloadRowView* rowOf(BrowserDownloadsContent& list, const foundation::UUID& id) {
  for (auto* row : list.shownRows())
    if (row->record()->id == id) return row;
  return nullptr;
}

} // namespace downloadslist
