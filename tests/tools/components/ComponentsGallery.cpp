// The components that no screen places yet, one page each: the fullscreen
// controls over a stand-in page, the orientation picker, a list of swipe
// download rows and the download action overlay. Every handler call is
// printed on stdout, one line each, so a person (or a script driving the
// window) can follow them. The gallery plays the host: it shows the chosen
// orientation, flips pause and resume, and walks the overlay's presentation.
//
//   talvo-components-gallery [--page fullscreen|orientation|rows|overlay]
//   (LANGUAGE=zh_CN for Chinese; GTK_THEME=Adwaita:dark for the dark scheme)
#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "downloads/views/TalvoDownloadOverlay.h"
#include "downloads/views/TalvoSwipeDownloadRow.h"
#include "export/ShareSheet.h"
#include "panels/TalvoOrientationView.h"
#include "panels/fullscreen/TalvoFullscreenControls.h"

using ostrel::BrowserDownloadRecord;
using ostrel::BrowserDownloadStatus;

namespace {

// Flushes after each line because stdout is block buffered when it is a pipe, and a script would
// otherwise see the lines late.
void say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Builds a record with a fresh random id and the current time. The source must be a valid URL,
// since the parse result is dereferenced without a check. An empty done or total stands for a byte
// count that is not known.
BrowserDownloadRecord record(std::string name, std::string source, BrowserDownloadStatus status, double progress,
                             std::optional<std::int64_t> done, std::optional<std::int64_t> total) {
  return BrowserDownloadRecord(foundation::UUID::random(), std::move(name), *foundation::URL::parse(source),
                               std::nullopt, progress, done, total, status, foundation::Date::now(), std::nullopt,
                               std::nullopt);
}

// A stand-in page under the overlays: something to see through them.
Gtk::Widget& standInPage(const std::string& text) {
  auto* page = Gtk::make_managed<Gtk::Label>(text);
  page->set_wrap(true);
  page->set_valign(Gtk::Align::START);
  page->set_xalign(0);
  page->set_hexpand(true);
  page->set_margin(24);
  // The label keeps to the top, so this box is what expands to fill the page and carries the
  // background style class.
  auto* frame = Gtk::make_managed<Gtk::Box>();
  frame->append(*page);
  frame->set_hexpand(true);
  frame->set_vexpand(true);
  frame->add_css_class("view");
  return *frame;
}

const char* loremPage =
    "A page that fills the screen. The ball floats over it: drag it anywhere, click it for the menu. "
    "Escape or Ctrl+[ is the back command, and so is a drag that starts at the window's left edge.";

// Writes a file of the given size filled with the letter x and returns its path. The unnamed
// stream closes at the end of its statement, so the content is flushed before the path is handed
// out. The same name gives the same path, and a later run overwrites the file.
std::string temporaryFile(const std::string& name, std::size_t bytes) {
  const std::string path = Glib::build_filename(Glib::get_tmp_dir(), "talvo-gallery-" + name);
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  return path;
}

// Acts as the owner for both the rows and the overlay. The two bases each bring an openDownload,
// told apart by the record argument: with one it comes from a row, without one from the overlay.
class Gallery : private TalvoDownloadOverlayOwner, private TalvoSwipeDownloadRowOwner {
public:
  explicit Gallery(Gtk::Window& window) : window(window) {
    stack.set_transition_type(Gtk::StackTransitionType::NONE);
    switcher.set_stack(stack);
    switcher.set_halign(Gtk::Align::CENTER);
    layout.append(switcher);
    stack.set_vexpand(true);
    layout.append(stack);
    // The order of these calls is the order of the buttons in the switcher, and the first page
    // added is the one shown until show() picks another.
    addFullscreen();
    addOrientation();
    addRows();
    addOverlay();
    window.set_child(layout);
  }

  void show(const std::string& page) {
    // An unknown name leaves the current page in place; asking the stack for a missing child would
    // only log a GTK warning.
    if (stack.get_child_by_name(page)) stack.set_visible_child(page);
  }

private:
  void addFullscreen() {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    // The main child sets the overlay's size, and the controls are then laid over it.
    overlay->set_child(standInPage(loremPage));
    controls = Gtk::make_managed<TalvoFullscreenControls>(fullscreenActions,
                                                          TalvoFullscreenControlsInputs{.accelerationPercent = 125});
    overlay->add_overlay(*controls);
    stack.add(*overlay, "fullscreen", "Fullscreen controls");
  }

  void addOrientation() {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL);
    page->append(standInPage("The orientation picker reports the chosen mode; this page stands in for the window."));
    auto* again = Gtk::make_managed<Gtk::Button>("Show the picker");
    again->set_name("gallery.showPicker");
    again->set_halign(Gtk::Align::CENTER);
    page->append(*again);
    overlay->set_child(*page);
    // The picker is visible from the start. Its callbacks run later, on user input, so they can
    // use the picker member that this very statement assigns.
    picker = Gtk::make_managed<TalvoOrientationView>(
        ScreenOrientationMode::automatic,
        [this](ScreenOrientationMode mode) {
          say("orientation: select " + std::string(toRaw(mode)));
          // The gallery stores the choice, as a window would, so the ring follows.
          picker->setMode(mode);
        },
        [this] {
          say("orientation: dismiss");
          // Only hides the picker, so the widget stays in the overlay and the button can show it
          // again with its last mode.
          picker->set_visible(false);
        });
    again->signal_clicked().connect([this] { picker->set_visible(true); });
    overlay->add_overlay(*picker);
    stack.add(*overlay, "orientation", "Orientation picker");
  }

  void addRows() {
    const std::string file = temporaryFile("report.pdf", 1536 * 1024);
    // The rows cover different cases: a running download with no byte counts, one at 3 of 10 MiB
    // (0.3), a paused one at 600 of 1000 KiB (0.6), two completed ones, the second from a file
    // URL, and a failed one whose 1023 bytes stop just short of 1 KiB and whose name is only dots.
    rowRecords = {
        record("movie.mkv", "https://media.example.org/films/movie.mkv", BrowserDownloadStatus::downloading, 0.42,
               std::nullopt, std::nullopt),
        record("archive.tar.gz", "https://files.example.org/archive.tar.gz", BrowserDownloadStatus::downloading, 0.3,
               3 * 1024 * 1024, 10 * 1024 * 1024),
        record("photo.jpeg", "https://images.example.org/photo.jpeg", BrowserDownloadStatus::paused, 0.6, 600 * 1024,
               1000 * 1024),
        record("report.pdf", "https://docs.example.org/report.pdf", BrowserDownloadStatus::completed, 1, std::nullopt,
               std::nullopt),
        record("README", "file:///home/user/README", BrowserDownloadStatus::completed, 1, std::nullopt, std::nullopt),
        record("...", "https://example.org/", BrowserDownloadStatus::failed, 0, 1023, std::nullopt),
    };
    // Runs parallel to rowRecords, so both lists need the same length and order. Only index 3,
    // report.pdf, has a file on disk.
    rowFiles = {std::nullopt, std::nullopt, std::nullopt, foundation::URL::fileURL(file), std::nullopt, std::nullopt};
    auto* list = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 10);
    list->set_margin(20);
    for (std::size_t i = 0; i < rowRecords.size(); ++i) {
      auto* row = Gtk::make_managed<TalvoSwipeDownloadRow>(rowRecords[i], rowFiles[i], rowOwner(), "collection.share");
      row->set_name("gallery.row." + std::to_string(i));
      list->append(*row);
      // Keeps the widget at the same index as its record and file, which togglePause relies on to
      // update the right row.
      rows.push_back(row);
    }
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_child(*list);
    stack.add(*scroller, "rows", "Swipe download rows");
  }

  // The owner bases are private, so the conversion to them has to happen inside the class;
  // make_managed could not do it from a plain *this.
  TalvoSwipeDownloadRowOwner& rowOwner() { return *this; }
  // Says which row asked what.
  void openDownload(const BrowserDownloadRecord& row) override { say("row " + row.fileName + ": open"); }
  void deleteDownload(const BrowserDownloadRecord& row) override { say("row " + row.fileName + ": delete"); }
  void longPressDownload(const BrowserDownloadRecord& row) override { say("row " + row.fileName + ": longPress"); }
  // Finds the record by id, flips its status and passes the new state back to the row, which shows
  // the change through update. For photo.jpeg, index 2 goes from paused to downloading and rows[2]
  // is refreshed; a second call pauses it again.
  void togglePause(const BrowserDownloadRecord& row) override {
    say("row " + row.fileName + ": togglePause");
    // The gallery plays the download manager.
    for (std::size_t i = 0; i < rowRecords.size(); ++i) {
      auto& shown = rowRecords[i];
      if (shown.id != row.id) continue;
      shown.status = shown.status == BrowserDownloadStatus::paused ? BrowserDownloadStatus::downloading
                                                                   : BrowserDownloadStatus::paused;
      rows[i]->update(shown, rowFiles[i]);
    }
  }

  void addOverlay() {
    auto* overlay = Gtk::make_managed<Gtk::Overlay>();
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::Orientation::VERTICAL, 12);
    page->append(standInPage("The download action overlay for one record: open, share or delete it."));
    auto* withFile = Gtk::make_managed<Gtk::Button>("Actions for a downloaded file");
    withFile->set_name("gallery.overlayWithFile");
    auto* withoutFile = Gtk::make_managed<Gtk::Button>("Actions without a local file");
    withoutFile->set_name("gallery.overlayWithoutFile");
    for (auto* button : {withFile, withoutFile}) {
      button->set_halign(Gtk::Align::CENTER);
      page->append(*button);
    }
    overlay->set_child(*page);
    // The file holds 4096 bytes to agree with the done and total counts of the record below.
    const auto file = foundation::URL::fileURL(temporaryFile("holiday-photos-2026.zip", 4096));
    // Replaces the placeholder before the overlay is built, because the actions are derived from
    // this record.
    overlayRecord = record("holiday-photos-2026.zip", "https://files.example.org/holiday-photos-2026.zip",
                           BrowserDownloadStatus::completed, 1, 4096, 4096);
    overlayView =
        Gtk::make_managed<TalvoDownloadOverlay>(DownloadOverlay::actions(overlayRecord), file, overlayOwner());
    // The overlay starts out visible, so sharing must find the file even before either button has
    // called present().
    overlayFile = file;
    // Captures the file by value, since the local variable is gone by the time of a click.
    withFile->signal_clicked().connect([this, file] { present(file); });
    withoutFile->signal_clicked().connect([this] { present(std::nullopt); });
    overlay->add_overlay(*overlayView);
    stack.add(*overlay, "overlay", "Download action overlay");
  }

  TalvoDownloadOverlayOwner& overlayOwner() { return *this; }
  // Says which overlay row was chosen.
  void dismissOverlay() override { endOverlay("dismiss"); }
  void openDownload() override { endOverlay("open"); }
  // Closes the overlay before the share sheet opens on the window. Without a local file the choice
  // is printed and nothing is shared.
  void shareDownload() override {
    endOverlay("share");
    if (overlayFile) ShareSheet::present(window, overlayFile->string());
  }
  // Unlike the other choices, this one keeps the overlay open and swaps its content for the
  // deletion question. The overlay then closes through confirmDownloadDeletion or dismissOverlay.
  void requestDownloadDeletion() override {
    say("overlay: requestDelete");
    overlayView->update(DownloadOverlay::deletion(overlayRecord), overlayFile);
  }
  void confirmDownloadDeletion() override { endOverlay("confirmDelete"); }
  void endOverlay(const std::string& row) {
    say("overlay: " + row);
    overlayView->set_visible(false);
  }

  void present(std::optional<foundation::URL> file) {
    overlayFile = file;
    // Sets the actions again each time, because an earlier deletion request may have left the
    // confirmation in the view. The file is stored too, so a later share or deletion request uses
    // the one shown now.
    overlayView->update(DownloadOverlay::actions(overlayRecord), file);
    overlayView->set_visible(true);
  }

  // Not owned; the window must outlive the gallery.
  Gtk::Window& window;
  Gtk::Box layout{Gtk::Orientation::VERTICAL};
  Gtk::StackSwitcher switcher;
  Gtk::Stack stack;
  // Says which entry was chosen.
  struct SayingFullscreenOwner : TalvoFullscreenControlsOwner {
    // Prints the numeric value of the entry, so the output depends on the order of the enum.
    void run(FullscreenMenuEntry entry) override {
      say("fullscreen: entry " + std::to_string(static_cast<int>(entry)));
    }
  } fullscreenActions;
  // The raw widget pointers in this class do not own anything: the widgets are managed and belong
  // to the containers they were added to.
  TalvoFullscreenControls* controls = nullptr;
  TalvoOrientationView* picker = nullptr;
  std::vector<BrowserDownloadRecord> rowRecords;
  std::vector<std::optional<foundation::URL>> rowFiles;
  std::vector<TalvoSwipeDownloadRow*> rows;
  // A placeholder that gives the member a valid value until addOverlay sets the real record.
  BrowserDownloadRecord overlayRecord =
      record("", "https://example.org/", BrowserDownloadStatus::completed, 1, std::nullopt, std::nullopt);
  std::optional<foundation::URL> overlayFile;
  TalvoDownloadOverlay* overlayView = nullptr;
};

} // namespace

int main(int argc, char** argv) {
  std::string page = "fullscreen";
  // Looks at each argument that has another after it, so a trailing --page without a value is
  // ignored and the last complete one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--page") == 0) page = argv[i + 1];
  }
  // Reports a missing display as a result, where gtk_init would end the process.
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  // Gtk::Application normally does this setup. There is none here, so it must run before the first
  // gtkmm widget is made.
  Gtk::init_gtkmm_internals();
  auto loop = Glib::MainLoop::create();
  Gtk::Window window;
  window.set_title("TalvoBrowser components");
  window.set_default_size(1000, 720);
  auto gallery = std::make_unique<Gallery>(window);
  gallery->show(page);
  // Returning false lets the default handling close the window; the final false connects this
  // handler ahead of that default one.
  window.signal_close_request().connect(
      [&] {
        loop->quit();
        return false;
      },
      false);
  window.present();
  loop->run();
  // The gallery is destroyed before the window, being declared after it, and its layout goes with
  // it. Detaching the layout first keeps the window from holding a child that is being destroyed.
  window.unset_child();
  return 0;
}
