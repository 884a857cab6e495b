#pragma once
// The small card of actions for one bookmark over a dimmed backdrop: jump,
// delete, cancel. A click on the backdrop cancels. It knows nothing of
// bookmarks: the catalog drawer answers for the bookmark it chose.
#include <gtkmm.h>

#include "reader/screen/ReaderTheme.h"
#include "runtime/ScopedConnection.h"

namespace reader {

class ReaderBookmarkActionOwner {
public:
  virtual void jumpToChosenBookmark() = 0;
  virtual void removeChosenBookmark() = 0;
  virtual void cancelBookmarkActions() = 0;

protected:
  ~ReaderBookmarkActionOwner() = default;
};

class ReaderBookmarkActionDialog : public Gtk::Overlay {
public:
  static constexpr int maximumCardWidth = 280;
  static double backdropOpacity(ReaderTheme theme) { return theme == ReaderTheme::night ? 0.42 : 0.24; }

  // The owner outlives the dialog.
  explicit ReaderBookmarkActionDialog(ReaderBookmarkActionOwner& owner);
  ~ReaderBookmarkActionDialog() override;
  void update(ReaderTheme theme);
  // Narrower than the card's width, the card takes all of it.
  void setAvailableWidth(int width);

  Gtk::Widget& backdrop() { return shade; }
  Gtk::Button& cancelButton() { return cancel; }

private:
  void applyTexts();

  ReaderBookmarkActionOwner& owner;
  ReaderTheme shownTheme = ReaderTheme::paper;
  Gtk::DrawingArea shade;
  Gtk::Box box{Gtk::Orientation::VERTICAL, 9};
  Gtk::Button jump;
  Gtk::Button remove;
  Gtk::Button cancel;
  runtime::ScopedConnection languageChanged;
};

} // namespace reader
