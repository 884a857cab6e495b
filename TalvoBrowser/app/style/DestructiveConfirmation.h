#pragma once
// A question before something that cannot be undone: a modal alert over the
// window that names what goes, with Cancel and a destructive confirm button.
// Confirming runs the action once; Cancel, Escape and closing the alert run
// `declined` when one is given; an alert replaced or closed from code runs neither. The buttons are named
// "<name>.cancel" and
// "<name>.confirm".
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

class DestructiveConfirmation : public sigc::trackable {
public:
  struct Texts {
    std::string title;
    std::string message;
    std::string confirm;
    // The button that keeps things as they are; "Cancel" when empty.
    std::string keep = {};
  };

  DestructiveConfirmation() = default;
  ~DestructiveConfirmation();
  DestructiveConfirmation(const DestructiveConfirmation&) = delete;
  DestructiveConfirmation& operator=(const DestructiveConfirmation&) = delete;

  // Replaces a question still shown. anchor's window is the alert's parent;
  // name is the alert's widget name.
  void ask(Gtk::Widget& anchor, const std::string& name, const Texts& texts, std::function<void()> confirmed,
           std::function<void()> declined = {});
  void close();

  // The alert while it is up (tests answer it through its response signal).
  Gtk::MessageDialog* alertForTesting() const { return dialog.get(); }

private:
  void answered(int response);

  std::unique_ptr<Gtk::MessageDialog> dialog;
  std::function<void()> onConfirm;
  std::function<void()> onDecline;
};
