#include "app/style/KeyShortcuts.h"

void dismissOnEscape(Gtk::Widget& widget, std::function<void()> dismiss) {
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(Gtk::Shortcut::create(
      Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
      Gtk::CallbackAction::create([dismiss = std::move(dismiss)](Gtk::Widget&, const Glib::VariantBase&) {
        dismiss();
        return true;
      })));
  widget.add_controller(shortcuts);
}
