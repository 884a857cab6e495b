/*
 * Shows an error in a dialog over the anchor's window, and lets the dialog go only once the
 * handler that closed it has returned.
 */
#include "window/BrowserErrorAlert.h"

#include "app/style/WindowOf.h"
#include "language/AppLanguage.h"

void BrowserErrorAlert::show(Gtk::Widget& anchor, const std::string& message, std::function<void()> cleared) {
  auto alert = std::make_unique<Gtk::MessageDialog>(AppLanguage::localized(content.titleKey), false,
                                                    Gtk::MessageType::ERROR, Gtk::ButtonsType::NONE, true);
  alert->set_name(content.widgetName);
  alert->set_secondary_text(message); // shown as stored, no lookup
  alert->add_button(AppLanguage::localized("common.done"), Gtk::ResponseType::CANCEL);
  if (auto* window = windowOf(anchor)) alert->set_transient_for(*window);
  alert->signal_response().connect([cleared = std::move(cleared)](int) { cleared(); });
  alert->show();
  dialog = std::move(alert);
}

void BrowserErrorAlert::dismiss() {
  if (!dialog) return;
  dialog->hide();
  // The dialog's own response may have led here, so the idle callback keeps it alive until the
  // main loop runs again, instead of destroying it inside its signal.
  Glib::signal_idle().connect_once([gone = std::shared_ptr<Gtk::MessageDialog>(std::move(dialog))] {});
}
