#pragma once
// The window's download notices: the failure toast in the notice layer and the
// completion bubble that hangs under the toolbar's downloads button.
#include <gtkmm.h>

#include <functional>
#include <memory>

class BrowserDownloadManager;
class TalvoDownloadCompletionView;
class TalvoDownloadFailureToast;

struct BrowserDownloadNoticesInputs {
  BrowserDownloadManager& downloads;
  Gtk::Overlay& overlay; // the bubble's place, over the page
  Gtk::Box& noticeLayer; // the toast's place
  Gtk::Widget& anchor;   // the downloads button the bubble points at
  // False in fullscreen and while typing an address: the bubble needs the chrome.
  std::function<bool()> showsChrome;
  std::function<void()> showDownloads;
};

class BrowserDownloadNotices {
public:
  explicit BrowserDownloadNotices(BrowserDownloadNoticesInputs inputs);
  ~BrowserDownloadNotices();
  BrowserDownloadNotices(const BrowserDownloadNotices&) = delete;
  BrowserDownloadNotices& operator=(const BrowserDownloadNotices&) = delete;

  // Shows, updates or takes away both notices from the manager's pending ones.
  void refresh();
  // Drops the notice views (before the manager goes).
  void release();

private:
  void refreshFailureToast();
  void refreshCompletionBubble();

  BrowserDownloadNoticesInputs inputs;
  std::unique_ptr<TalvoDownloadCompletionView> completionBubble;
  std::unique_ptr<TalvoDownloadFailureToast> failureToast;
};
