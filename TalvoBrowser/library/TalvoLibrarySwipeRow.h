#pragma once
// One row of the library's bookmark and history lists: the site tile, the
// title and an optional address. A press opens it; a press on the tile can
// open it in a new tab; a context menu (secondary click, Menu key, Shift+F10)
// offers editing and deleting; a drag to the left reveals a red delete
// button. Each of these exists only when its closure is given.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/icons/TalvoIcon.h"
#include "foundation/URL.h"
#include "library/CollectionFavicon.h"
#include "library/LibraryRowRules.h"
#include "runtime/ScopedConnection.h"

struct TalvoLibraryRowValues {
  std::string title;
  std::optional<std::string> address;
  std::optional<foundation::URL> pageURL;
  TalvoLibraryRowStyle style = TalvoLibraryRowStyle::bookmark;

  bool operator==(const TalvoLibraryRowValues&) const = default;
};

struct TalvoLibraryRowActions {
  std::function<void()> open = {};
  // Present: a press on the tile calls it instead of open.
  std::function<void()> iconOpen = {};
  // Present: the row has a context menu.
  std::function<void()> edit = {};
  // Present: the row can be swiped open and offers a delete button.
  std::function<void()> remove = {};
};

class TalvoLibrarySwipeRow : public Gtk::Widget {
public:
  // settledOffset: where the row rests (0 closed, -70 open); a list that
  // reuses rows hands back what the row reported through offsetSettled.
  TalvoLibrarySwipeRow(TalvoLibraryRowValues values, TalvoLibraryRowActions actions, double settledOffset = 0,
                       CollectionFavicon::Services iconServices = {});
  ~TalvoLibrarySwipeRow() override;

  void update(TalvoLibraryRowValues values, TalvoLibraryRowActions actions, double settledOffset);
  // Told each time the row comes to rest somewhere else.
  std::function<void(double)> offsetSettled;

  const TalvoLibraryRowValues& values() const { return shown; }
  double settledOffset() const { return settled; }
  double dragOffset() const { return drag; }
  double currentOffset() const { return LibrarySwipe::currentOffset(settled, drag); }
  bool isDeleteButtonShown() const;
  Gtk::GestureDrag& swipeGestureForTesting() { return *swipe; }
  Gtk::Button& openButton() { return open; }
  CollectionFavicon& favicon() { return icon; }
  // Opens the context menu at that point of the row (a click's), else under the row; nothing
  // without an edit action.
  void showContextMenu(std::optional<Gdk::Rectangle> at = std::nullopt);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void build();
  void applyValues();
  void applyOffset();
  void dragBegan(double x, double y);
  void dragMoved(double width, double height);
  void dragEnded(double width, double height);
  void settleAnimated(double target);
  void pressDelete();

  TalvoLibraryRowValues shown;
  TalvoLibraryRowActions actions;
  double settled = 0;
  double drag = 0;
  // Shown offset while the row eases to where it settled.
  std::optional<double> easingFrom;
  gint64 easingStart = 0;
  guint easingTick = 0;
  bool dragging = false;

  Gtk::Overlay front;
  Gtk::Button open;
  Gtk::Box openLayout{Gtk::Orientation::HORIZONTAL};
  CollectionFavicon icon;
  Gtk::Image folderIcon;
  Gtk::Box lines{Gtk::Orientation::VERTICAL};
  Gtk::Label titleLabel;
  Gtk::Label addressLabel;
  Gtk::Button tile;
  Gtk::Button deleteButton_;
  TalvoIcon deleteIcon{TalvoIconAsset::delete_, 25};
  std::unique_ptr<Gtk::Popover> menu;
  Glib::RefPtr<Gtk::GestureDrag> swipe;
  runtime::ScopedConnection languageChanged;
};
