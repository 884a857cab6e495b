/*
 * Keeps an overlay in step with the manager's pending question. The change signal and the
 * constructor both lead to update(), which creates, refreshes or removes the single prompt.
 */
#include "downloads/views/DesktopDownloadConfirmationHost.h"

DesktopDownloadConfirmationHost::DesktopDownloadConfirmationHost(BrowserDownloadManager& manager_,
                                                                 Gtk::Widget& content_)
    : manager(manager_), content(content_) {
  set_child(content);
  pendingConnection = manager.pendingConfirmationChanged.connect([this] { update(); });
  // A question already pending sends no new signal, so it is shown from here.
  update();
}

DesktopDownloadConfirmationHost::~DesktopDownloadConfirmationHost() {
  // Disconnected first, so that no update() runs while the prompt and the content are being
  // detached.
  pendingConnection.reset();
  if (shownPrompt) remove_overlay(*shownPrompt);
  unset_child();
}

void DesktopDownloadConfirmationHost::update() {
  const auto& pending = manager.pendingConfirmation();
  content.set_sensitive(!pending);
  gtk_accessible_update_state(GTK_ACCESSIBLE(content.gobj()), GTK_ACCESSIBLE_STATE_HIDDEN, pending ? TRUE : FALSE, -1);
  if (!pending) {
    if (shownPrompt) remove_overlay(*shownPrompt);
    shownPrompt.reset();
    return;
  }
  if (shownPrompt) {
    shownPrompt->setConfirmation(*pending);
    return;
  }
  shownPrompt =
      std::make_unique<TalvoDownloadConfirmationView>(*pending, static_cast<TalvoDownloadConfirmationOwner&>(*this));
  add_overlay(*shownPrompt);
}
