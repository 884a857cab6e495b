#pragma once
// Lays the download question over a content view while the manager has one
// pending: the content then takes no input and is hidden from accessibility.
// Answers go to the manager's resolveConfirmation(), whatever question is
// pending when a button is pressed.
#include <gtkmm.h>

#include <memory>

#include "downloads/model/BrowserDownloadManager.h"
#include "downloads/views/TalvoDownloadConfirmationView.h"
#include "runtime/ScopedConnection.h"

class DesktopDownloadConfirmationHost : public Gtk::Overlay, private TalvoDownloadConfirmationOwner {
public:
  // Neither the manager nor the content is owned; both must outlive the host.
  DesktopDownloadConfirmationHost(BrowserDownloadManager& manager, Gtk::Widget& content);
  ~DesktopDownloadConfirmationHost() override;

  TalvoDownloadConfirmationView* prompt() const { return shownPrompt.get(); }

private:
  void update();
  void answerConfirmation(bool confirmed) override { manager.resolveConfirmation(confirmed); }

  BrowserDownloadManager& manager;
  Gtk::Widget& content;
  std::unique_ptr<TalvoDownloadConfirmationView> shownPrompt;
  runtime::ScopedConnection pendingConnection;
};
