#include "app/style/DestructiveConfirmation.h"

#include "language/AppLanguage.h"

#include <utility>

DestructiveConfirmation::~DestructiveConfirmation() { close(); }

void DestructiveConfirmation::ask(Gtk::Widget& anchor, const std::string& name, const Texts& texts,
                                  std::function<void()> confirmed, std::function<void()> declined) {
  close();
  onConfirm = std::move(confirmed);
  onDecline = std::move(declined);
  dialog = std::make_unique<Gtk::MessageDialog>(texts.title, false, Gtk::MessageType::QUESTION, Gtk::ButtonsType::NONE,
                                                true);
  dialog->set_name(name);
  // Escape and the window's close hide it: the alert is ours to let go.
  dialog->set_hide_on_close(true);
  if (auto* window = dynamic_cast<Gtk::Window*>(anchor.get_root())) dialog->set_transient_for(*window);
  dialog->set_secondary_text(texts.message);
  auto* cancel = dialog->add_button(texts.keep.empty() ? AppLanguage::localized("common.cancel") : texts.keep,
                                    Gtk::ResponseType::CANCEL);
  cancel->set_name(name + ".cancel");
  auto* confirm = dialog->add_button(texts.confirm, Gtk::ResponseType::ACCEPT);
  confirm->set_name(name + ".confirm");
  confirm->add_css_class("destructive-action");
  // Return alone never clears: the keys start on Cancel.
  dialog->set_default_response(Gtk::ResponseType::CANCEL);
  dialog->signal_response().connect([this, asked = dialog.get()](int response) {
    // The alert is inside its own handler: it goes on the next turn. A second
    // response meanwhile never answers the question asked after it.
    Glib::signal_idle().connect_once(sigc::track_obj(
                                         [this, asked, response] {
                                           if (dialog.get() == asked) answered(response);
                                         },
                                         *this),
                                     Glib::PRIORITY_HIGH_IDLE);
  });
  dialog->present();
}

void DestructiveConfirmation::answered(int response) {
  auto confirmed = std::exchange(onConfirm, nullptr);
  auto declined = std::exchange(onDecline, nullptr);
  close();
  if (response == Gtk::ResponseType::ACCEPT) {
    if (confirmed) confirmed();
  } else if (declined) {
    declined();
  }
}

void DestructiveConfirmation::close() {
  onConfirm = nullptr;
  onDecline = nullptr;
  if (!dialog) return;
  auto closing = std::move(dialog);
  closing->hide();
  // It may be answering right now: let go of it after this turn.
  Glib::signal_idle().connect_once([alert = std::shared_ptr<Gtk::MessageDialog>(std::move(closing))] {});
}
