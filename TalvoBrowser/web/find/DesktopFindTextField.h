#pragma once
// The find bar's query field. Return submits forward, Shift+Return backward,
// Escape cancels; the host pulls the keyboard focus back into the field by
// raising its focus counter (after a click on a button took it).
#include <gtkmm.h>

#include <cstdint>
#include <functional>

class DesktopFindTextField : public Gtk::Entry {
public:
  DesktopFindTextField();

  std::function<void(bool backward)> submit;
  std::function<void()> cancel;

  // A value other than the last one seen takes the keyboard focus (when the
  // field is enabled and shown), keeping the caret where it is.
  void setFocusRequest(std::int64_t request);

  // The keyboard focus of its window is in the field.
  bool holdsFocus() const;

private:
  void focusIfPossible();

  std::int64_t lastFocusRequest = 0;
  bool wantsFocus = false;
};
