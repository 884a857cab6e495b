#pragma once
// The small card of actions for one bookmark over a dimmed backdrop: jump,
// delete, cancel. A click on the backdrop cancels. It knows nothing of
// bookmarks; the catalog drawer binds the three actions.
#include <gtkmm.h>

#include <functional>

#include "reader/screen/ReaderTheme.h"
#include "runtime/ScopedConnection.h"

namespace reader {

struct ReaderBookmarkActions {
  std::function<void()> jump;
  std::function<void()> remove;
  std::function<void()> cancel;
};

class ReaderBookmarkActionDialog : public Gtk::Overlay {
public:
  static constexpr int maximumCardWidth = 280;
  static double backdropOpacity(ReaderTheme theme) { return theme == ReaderTheme::night ? 0.42 : 0.24; }

  ReaderBookmarkActionDialog();
  ~ReaderBookmarkActionDialog() override;
  void update(ReaderTheme theme, ReaderBookmarkActions actions);
  // Narrower than the card's width, the card takes all of it.
  void setAvailableWidth(int width);

  Gtk::Widget& backdrop() { return shade; }
  Gtk::Button& cancelButton() { return cancel; }

private:
  void applyTexts();

  ReaderBookmarkActions bound;
  ReaderTheme shownTheme = ReaderTheme::paper;
  Gtk::DrawingArea shade;
  Gtk::Box box{Gtk::Orientation::VERTICAL, 9};
  Gtk::Button jump;
  Gtk::Button remove;
  Gtk::Button cancel;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
