#pragma once
// Toolbar items that are not plain icons: the tab-count square, the spacer's
// bracket and the clock. They take the foreground colour of where they stand.
#include <gtkmm.h>

#include <cstdint>

#include "chrome/addresstoolbar/AddressToolbarLayout.h"
#include "runtime/MainLoop.h"

class TalvoToolbarTabIcon : public Gtk::Widget {
public:
  static constexpr int side = 28;
  static constexpr double cornerRadius = 7;
  static constexpr double lineWidth = 1.2;
  static constexpr int largeFontSize = 15;
  static constexpr int smallFontSize = 10;

  // The editor's sample: the count up to 99, smaller type from 10.
  explicit TalvoToolbarTabIcon(std::int64_t count);
  // The toolbar's button: the count as the toolbar shows it.
  explicit TalvoToolbarTabIcon(ToolbarTabCountText text = {});

  void setText(const ToolbarTabCountText& text);
  const ToolbarTabCountText& text() const { return shown; }

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;

private:
  ToolbarTabCountText shown;
};

class TalvoToolbarSpaceIcon : public Gtk::Widget {
public:
  static constexpr double minimumLineWidth = 1.5;
  static constexpr double lineWidthShare = 0.075;

  explicit TalvoToolbarSpaceIcon(int size);

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  int size;
};

// The current time, refreshed every minute from when it was made.
class TalvoToolbarCurrentTime : public Gtk::Label {
public:
  static constexpr auto refreshInterval = std::chrono::seconds(60);
  static constexpr int fontSize = 16;

  TalvoToolbarCurrentTime();
  void refresh();

private:
  runtime::SourceHandle timer;
};
