#include "app/style/DestructiveConfirmation.h"

#include "language/AppLanguage.h"

DestructiveConfirmation::~DestructiveConfirmation() { close(); }

void DestructiveConfirmation::ask(Gtk::Widget& anchor, const std::string& name, const Texts& texts,
                                  std::function<void()> confirmed) {
  close();
  onConfirm = std::move(confirmed);
  dialog = std::make_unique<Gtk::MessageDialog>(texts.title, false, Gtk::MessageType::QUESTION, Gtk::ButtonsType::NONE,
                                                true);
  dialog->set_name(name);
  if (auto* window = dynamic_cast<Gtk::Window*>(anchor.get_root())) dialog->set_transient_for(*window);
  dialog->set_secondary_text(texts.message);
  dialog->add_button(AppLanguage::localized("common.cancel"), Gtk::ResponseType::CANCEL);
  auto* confirm = dialog->add_button(texts.confirm, Gtk::ResponseType::ACCEPT);
  confirm->add_css_class("destructive-action");
  // Return alone never clears: the keys start on Cancel.
  dialog->set_default_response(Gtk::ResponseType::CANCEL);
  dialog->signal_response().connect([this](int response) {
    // The alert is inside its own handler: it goes on the next turn.
    Glib::signal_idle().connect_once(sigc::track_obj([this, response] { answered(response); }, *this),
                                     Glib::PRIORITY_HIGH_IDLE);
  });
  dialog->present();
}

void DestructiveConfirmation::answered(int response) {
  auto confirmed = std::move(onConfirm);
  onConfirm = nullptr;
  close();
  if (response == Gtk::ResponseType::ACCEPT && confirmed) confirmed();
}

void DestructiveConfirmation::close() {
  onConfirm = nullptr;
  if (!dialog) return;
  auto closing = std::move(dialog);
  closing->hide();
  // It may be answering right now: let go of it after this turn.
  Glib::signal_idle().connect_once([alert = std::shared_ptr<Gtk::MessageDialog>(std::move(closing))] {});
}
