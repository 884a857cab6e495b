/*
 * Attaches shortcut controllers to a widget, one for Escape and one for the Return and Enter keys.
 * A callback that returns true consumes the key; one that returns false lets it travel on.
 */
#include "app/style/KeyShortcuts.h"

void dismissOnEscape(Gtk::Widget& widget, std::function<void()> dismiss) {
  dismissOnEscapeWhile(
      widget, [] { return true; }, std::move(dismiss));
}

void dismissOnEscapeWhile(Gtk::Widget& widget, std::function<bool()> applies, std::function<void()> dismiss) {
  auto shortcuts = Gtk::ShortcutController::create();
  // Global scope hears the key wherever the focus is in the window, not just inside this widget.
  shortcuts->set_scope(Gtk::ShortcutScope::GLOBAL);
  shortcuts->add_shortcut(
      Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(GDK_KEY_Escape),
                            Gtk::CallbackAction::create([applies = std::move(applies), dismiss = std::move(dismiss)](
                                                            Gtk::Widget&, const Glib::VariantBase&) {
                              // Asked at each key press, so the answer reflects that moment and
                              // not the time of setup.
                              if (!applies()) return false;
                              dismiss();
                              return true;
                            })));
  widget.add_controller(shortcuts);
}

void confirmOnReturn(Gtk::Widget& widget, std::function<void()> confirm) {
  auto shortcuts = Gtk::ShortcutController::create();
  shortcuts->set_scope(Gtk::ShortcutScope::LOCAL);
  auto action = Gtk::CallbackAction::create([confirm = std::move(confirm)](Gtk::Widget&, const Glib::VariantBase&) {
    confirm();
    return true;
  });
  // The three keys share one action, so each of them runs the same confirm.
  for (const guint key : {GDK_KEY_Return, GDK_KEY_KP_Enter, GDK_KEY_ISO_Enter})
    shortcuts->add_shortcut(Gtk::Shortcut::create(Gtk::KeyvalTrigger::create(key), action));
  widget.add_controller(shortcuts);
}
