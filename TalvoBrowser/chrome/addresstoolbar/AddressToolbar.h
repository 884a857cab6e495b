#pragma once
// The touch layout's toolbar at the bottom of the window: a thin loading
// line over one row of the configured actions, which fits the width or
// scrolls from its trailing end. It owns no browser state: the window hands
// it values, the selected page and its closures with update(); the page's
// own changes redraw the slots in place, without rebuilding them.
#include <gtkmm.h>

#include <memory>
#include <vector>

#include "chrome/addresstoolbar/AddressToolbarInputs.h"
#include "chrome/addresstoolbar/ToolbarActionSlot.h"
#include "runtime/ScopedConnection.h"

// Lays the slots out right-aligned at their widths for the row's width.
class AddressToolbarRow : public Gtk::Widget {
public:
  AddressToolbarRow();
  ~AddressToolbarRow() override;

  void setSlots(std::vector<std::unique_ptr<ToolbarActionSlot>> slots, TalvoToolbarActionList actions);
  const std::vector<std::unique_ptr<ToolbarActionSlot>>& slots() const { return slots_; }
  // The width the slots were sized for (the visible width of the row).
  double rowWidth() const { return laidOutWidth; }
  std::function<void()> allocated;

protected:
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  std::vector<std::unique_ptr<ToolbarActionSlot>> slots_;
  TalvoToolbarActionList actions;
  double laidOutWidth = 0;
};

class AddressToolbar : public Gtk::Box {
public:
  AddressToolbar();
  ~AddressToolbar() override;

  // page: the selected page (may be null); it must outlive this toolbar or be replaced by the next update.
  void update(nembra::WebPageModel* page, const AddressToolbarValues& values, AddressToolbarHost actions);

  ToolbarActionSlot* slot(TalvoToolbarAction action);
  const AddressToolbarRow& row() const { return row_; }
  bool showsProgress() const { return progress.get_visible(); }
  double progressFraction() const { return fraction; }
  bool scrolls() const;
  // How many times the slots were made (once per change of the action list).
  int slotBuilds() const { return builds; }

private:
  void refreshPage();
  void refreshProgress();
  void refreshSlots();
  void applyLook();
  void reportDownloadAnchor();

  nembra::WebPageModel* page = nullptr;
  AddressToolbarValues values;
  AddressToolbarHost actions;
  AddressToolbarPageState pageState;
  TalvoToolbarActionList builtActions;
  bool hasBuilt = false;
  int builds = 0;
  double fraction = 0;
  std::optional<double> downloadAnchor;

  Gtk::DrawingArea progress;
  Gtk::ScrolledWindow scroller;
  AddressToolbarRow row_;
  runtime::ScopedConnection languageConnection;
  runtime::ConnectionSet pageConnections;
};
