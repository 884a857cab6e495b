#pragma once
// The add-to-home sheet: the page's icon, title and address, then Save
// Shortcut (a desktop Link file where the user chooses), Open in the default
// browser and Copy, with short notices of what happened. The dimmed backdrop
// does not close it; the close button and Escape do, and so does a
// successful open.
#include <gtkmm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelLayer.h"
#include "foundation/URL.h"
#include "foundation/UUID.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

struct TalvoAddHomeRequest {
  foundation::UUID id;
  std::string title;
  foundation::URL url;
  bool operator==(const TalvoAddHomeRequest&) const = default;
};

struct TalvoAddHomeActions {
  // Opens the address in the default browser; the completion (main thread) says whether it went.
  std::function<void(const foundation::URL&, std::function<void(bool)>)> openInBrowser;
  // Asks where to save the shortcut, offering the name; none when the user cancels.
  std::function<void(const std::string&, std::function<void(std::optional<std::filesystem::path>)>)> chooseFile;
  // The site's icon bytes, when there is one.
  std::function<void(const foundation::URL&, std::function<void(std::optional<std::string>)>)> loadFavicon;
  std::function<void()> dismiss;
};

// The first letter of the host, else of the title, upper-cased; empty for neither.
std::string addHomeMonogram(const TalvoAddHomeRequest& request);
// Only web pages can be saved as a shortcut.
bool canSaveShortcut(const foundation::URL& url);
// min(W − 32, 560) wide, min(560, max(H − 32, 0)) high.
PanelSize addHomeCardSize(int areaWidth, int areaHeight);

class TalvoAddHomeView : public Gtk::Box {
public:
  static constexpr std::chrono::milliseconds noticeDuration{1800};

  TalvoAddHomeView(TalvoAddHomeRequest request, TalvoAddHomeActions actions);
  ~TalvoAddHomeView() override;

  const TalvoAddHomeRequest& request() const { return request_; }
  // The notice shown now, by its key; empty for none.
  std::string noticeKey() const;
  bool isShowingSaveError() const { return alert.get_visible(); }

  void saveShortcut();
  void openInDefaultBrowser();
  void copyAddress();

  Gtk::Button& openButton() { return open; }
  Gtk::Widget& panel() { return card; }

private:
  void build();
  void applyTexts();
  void applyScheme();
  void refreshNotice();
  void writeShortcut(const std::filesystem::path& path);
  void requestDismiss();

  TalvoAddHomeRequest request_;
  TalvoAddHomeActions actions;
  bool isOpeningBrowser = false;
  bool isChoosingFile = false;
  bool isShowingCopied = false;
  bool isShowingOpenFailure = false;
  bool isShowingSaved = false;
  runtime::SourceHandle copiedTimer, savedTimer;

  Gtk::Box cardFrame;
  Gtk::Overlay cardOverlay;
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::Picture favicon;
  Gtk::Label monogram;
  Gtk::Label pageTitle;
  Gtk::Label address;
  Gtk::Label explanation;
  Gtk::Button save, open, copy;
  Gtk::Label saveLabel, openLabel, copyLabel;
  Gtk::Spinner spinner;
  Gtk::Image globe;
  Gtk::Label footnote;
  Gtk::Label notice;
  Gtk::Box alert{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label alertTitle, alertText;
  Gtk::Button alertDone;
  PanelLayer panelLayer;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
