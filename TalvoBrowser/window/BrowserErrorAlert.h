#pragma once
// One of the window's error alerts: a title from the string tables over a
// message shown as it is, with a Done button. Any way it goes (its button,
// Escape, the window manager) runs the owner's `cleared`.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

struct BrowserErrorAlertContent {
  std::string titleKey;
  // Tests find the alert by this widget name.
  std::string widgetName;
};

class BrowserErrorAlert {
public:
  explicit BrowserErrorAlert(BrowserErrorAlertContent content) : content(std::move(content)) {}

  bool isShown() const { return dialog != nullptr; }
  // Over the window that holds `anchor`, if it is in one.
  void show(Gtk::Widget& anchor, const std::string& message, std::function<void()> cleared);
  // The dialog goes on the next idle turn: this may run from its own response.
  void dismiss();

private:
  BrowserErrorAlertContent content;
  std::unique_ptr<Gtk::MessageDialog> dialog;
};
