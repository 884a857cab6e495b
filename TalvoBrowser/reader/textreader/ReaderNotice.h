#pragma once
// A short message at the top of the reader with a close button: what the
// reader says when something asked of it cannot be done (read-aloud that
// cannot start). A dark card with light text, readable over every page colour
// and over the read-aloud panel.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderNotice : public Gtk::Box {
public:
  static constexpr int topMargin = 24;
  static constexpr int sideMargin = 16;
  static constexpr int maximumTextWidthChars = 48;

  explicit ReaderNotice(std::function<void()> dismiss);

  // Shows the text; none hides the notice.
  void show(const std::optional<std::string>& text);
  // How far down from the top the shown notice reaches in an area that wide, its margin included; 0 when hidden.
  int bandHeight(int areaWidth) const;
  Gtk::Button& closeButton() { return close; }

private:
  void applyTexts();

  std::function<void()> dismiss;
  Gtk::Image icon;
  Gtk::Label message;
  Gtk::Button close;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
