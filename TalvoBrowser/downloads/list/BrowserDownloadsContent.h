#pragma once
// The list of a window's downloads in the library sheet: one row per record
// (icon, name, source, status line, progress while running, pause/resume or
// Open/Retry, Share, Delete, and a context menu with the same items), or a
// notice when there are none. It holds no download logic: every change goes
// out through the inputs' closures. Delete asks first; an imported file that
// cannot be fetched again says so.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser-model/BrowserDownloadRecord.h"
#include "downloads/list/DownloadTimeLeft.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "runtime/ScopedConnection.h"

// What the list asks of the downloads it shows.
class BrowserDownloadsContentOwner {
public:
  // The record's local file, when the manager has one.
  virtual std::optional<foundation::URL> fileURL(const foundation::UUID& id) = 0;
  virtual void togglePause(const foundation::UUID& id) = 0;
  // Removes the record and its file.
  virtual void deleteDownload(const foundation::UUID& id) = 0;
  // Fetches the record's address again into its row.
  virtual void retry(const foundation::UUID& id, const foundation::URL& address) = 0;
  // Hands a finished file to the desktop.
  virtual void openFile(const foundation::URL& file) = 0;
  // A reader book and a console game; here they go to openFile.
  virtual void openReaderBook(const ostrel::BrowserDownloadRecord&, const foundation::URL& file) { openFile(file); }
  virtual void openGame(const foundation::URL& file) { openFile(file); }
  // Offers the file through the share sheet.
  virtual void share(const foundation::URL& file) = 0;

protected:
  ~BrowserDownloadsContentOwner() = default;
};

class DownloadRowView;
// The list's item for one record; a progress tick changes its values in place.
class DownloadRowItem;

class BrowserDownloadsContent : public Gtk::Box {
public:
  // The owner of the actions outlives the list.
  BrowserDownloadsContent(std::vector<ostrel::BrowserDownloadRecord> downloads, BrowserDownloadsContentOwner& actions);
  ~BrowserDownloadsContent() override;

  // New records: a record already listed keeps its item, and a row showing a
  // record that changed takes the new values in place (its widgets stay).
  void update(std::vector<ostrel::BrowserDownloadRecord> downloads);
  const std::vector<ostrel::BrowserDownloadRecord>& downloads() const { return records; }

  // Open or retry, as the row's button and the menu's first item do.
  void performPrimaryAction(const ostrel::BrowserDownloadRecord& record);
  void shareDownload(const std::optional<foundation::URL>& file);
  // Asks before deleting; answered through the alert or the two calls below.
  void requestDelete(const ostrel::BrowserDownloadRecord& record);
  const std::optional<ostrel::BrowserDownloadRecord>& deleteTarget() const { return deleteTarget_; }
  void confirmDelete();
  void cancelDelete();
  // The message of the error alert while it shows.
  const std::optional<std::string>& openError() const { return openError_; }
  void dismissError();
  // No application took a file the list handed to the desktop.
  void showOpenFailure();
  Gtk::MessageDialog* alertForTesting() const { return alert_.get(); }

  // Emitted from the destructor: whoever keeps a pointer to the list lets go.
  sigc::signal<void()> gone;

  // Rows drawn now (the list builds only those in view).
  std::vector<DownloadRowView*> shownRows() const;

private:
  friend class DownloadRowView;
  void build();
  void applyTexts();
  void refreshEmptiness();
  void showAlert(const std::string& title, const std::string& message, bool deleteQuestion);
  void closeAlert();

  BrowserDownloadsContentOwner& inputs;
  std::vector<ostrel::BrowserDownloadRecord> records;
  std::vector<std::optional<foundation::URL>> files;
  // The pace of running downloads, for the time they still need.
  DownloadTimeLeft timeLeft;
  // The store's items, in the records' order.
  std::vector<Glib::RefPtr<DownloadRowItem>> items;
  std::optional<ostrel::BrowserDownloadRecord> deleteTarget_;
  std::optional<std::string> openError_;
  std::unique_ptr<Gtk::MessageDialog> alert_;

  Glib::RefPtr<Gio::ListStore<Glib::Object>> store;
  Gtk::ListView list;
  Gtk::ScrolledWindow scroller;
  Gtk::Label emptyNotice;
  runtime::ScopedConnection languageChanged;
};

// One row; the list hands it an item as rows scroll into view, and it follows
// that item's changes until it is handed another one or none.
class DownloadRowView : public Gtk::Box {
public:
  explicit DownloadRowView(BrowserDownloadsContent& owner);
  ~DownloadRowView() override;
  void show(const Glib::RefPtr<DownloadRowItem>& item);
  void bind(const ostrel::BrowserDownloadRecord& record, const std::optional<foundation::URL>& file,
            std::optional<std::int64_t> secondsLeft = std::nullopt);

  const ostrel::BrowserDownloadRecord* record() const { return bound ? &*bound : nullptr; }
  // Its parts have joined it: it has been in view.
  bool isBuilt() const { return built; }
  // The context menu's items in order: (action name, label key, enabled).
  struct MenuItem {
    std::string action;
    std::string titleKey;
    bool enabled;
  };
  std::vector<MenuItem> menuItems() const;
  void activateMenuItem(const std::string& action);
  void popupMenu(double x, double y);

protected:
  void on_map() override;
  void on_unmap() override;

private:
  void ensureBuilt();
  void stopWaitingForLayout();
  void showItemValues();
  void showValues();
  void rebuildMenu();
  void buildMenu();

  // What the row shows apart from its progress: while it stays, a tick sets
  // only the status line and the bar.
  struct Look {
    foundation::UUID id;
    std::string fileName;
    foundation::URL source;
    ostrel::BrowserDownloadStatus status;
    bool fileAvailable;
    std::string languageTag;
    bool operator==(const Look&) const = default;
  };

  BrowserDownloadsContent& owner;
  // The parts join the row once it is in view after a layout: the list makes
  // rows for a couple of hundred records around the ones in view and maps them
  // all at first.
  bool built = false;
  Glib::RefPtr<Gdk::FrameClock> layoutClock;
  gulong laidOut = 0;
  std::optional<Look> look;
  Glib::RefPtr<DownloadRowItem> shown;
  std::optional<ostrel::BrowserDownloadRecord> bound;
  std::optional<foundation::URL> file;
  std::optional<std::int64_t> secondsLeft;
  Gtk::Image icon;
  Gtk::Box details{Gtk::Orientation::VERTICAL, 4};
  Gtk::Label name;
  Gtk::Label source;
  Gtk::Label status;
  Gtk::ProgressBar progress;
  Gtk::Button pause;
  Gtk::Button primary;
  Gtk::Button shareButton_;
  Gtk::Button remove;
  Glib::RefPtr<Gio::SimpleActionGroup> menuActions;
  // Made when it first opens: most rows never show it.
  std::unique_ptr<Gtk::PopoverMenu> menu;
  runtime::ScopedConnection shownChanged;
};
