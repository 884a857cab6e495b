#pragma once
// The controls over a page that fills the screen: a floating ball that can be
// dragged anywhere and tapped to open a menu of six browser actions, a hide
// button, and the back command (Escape, Ctrl+[, a drag from the left edge)
// that closes the menu, goes back, or with two presses within 1.2 s brings a
// hidden ball back. The controls keep only view state; every browser action
// goes out through a handler. No window places them yet.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <memory>

#include "app/compat/GestureClock.h"
#include "app/icons/TalvoIcon.h"
#include "panels/fullscreen/FullscreenControlsState.h"
#include "panels/fullscreen/TalvoFullscreenBackCommandCapture.h"
#include "runtime/LifetimeToken.h"
#include "runtime/ScopedConnection.h"

struct TalvoFullscreenControlsInputs {
  int accelerationPercent = 100;
};

// Base sizes of the menu at the standard text size; they grow with it.
struct FullscreenMenuSizes {
  static constexpr double actionHeight = 80;
  static constexpr double actionFontSize = 14;
  static constexpr double actionIconSize = 26;
};

enum class FullscreenMenuEntry { exit, home, back, refresh, downloads, acceleration };

// What the controls ask of the window: a menu entry's action (the back command
// is the back entry's), after the menu has closed.
class TalvoFullscreenControlsOwner {
public:
  virtual void run(FullscreenMenuEntry entry) = 0;

protected:
  ~TalvoFullscreenControlsOwner() = default;
};

class TalvoFullscreenControls : public Gtk::Widget {
public:
  static constexpr std::array<FullscreenMenuEntry, 6> entries{
      FullscreenMenuEntry::exit,    FullscreenMenuEntry::home,      FullscreenMenuEntry::back,
      FullscreenMenuEntry::refresh, FullscreenMenuEntry::downloads, FullscreenMenuEntry::acceleration};

  // The window outlives its controls.
  explicit TalvoFullscreenControls(TalvoFullscreenControlsOwner& actions, TalvoFullscreenControlsInputs inputs = {},
                                   GestureClock clock = GestureClock::system());
  ~TalvoFullscreenControls() override;

  void update(TalvoFullscreenControlsInputs inputs);

  const FullscreenControlsState& state() const { return controls; }
  FullscreenControlsSize size() const { return shownSize; }
  // What the back command does now, as a key or an edge drag would.
  void backCommand();

  // The ball's drag lives on the controls, so the ball can move under it.
  Gtk::GestureDrag& ballDragForTesting() { return *drag; }
  Gtk::Button& entry(FullscreenMenuEntry which) { return *entryButtons.at(static_cast<std::size_t>(which)); }
  Gtk::Label& entryCorner(FullscreenMenuEntry which) { return *entryCorners.at(static_cast<std::size_t>(which)); }
  Gtk::Widget& backdrop() { return dimming; }
  TalvoFullscreenBackCommandCapture& backCommandCapture() { return capture; }
  double entryHeight() const { return metrics.entryHeight; }

protected:
  // Only the controls' children take presses; the page shows through the rest.
  bool contains_vfunc(double, double) const override { return false; }
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void build();
  Gtk::Button* makeEntry(FullscreenMenuEntry which);
  void applyTexts();
  void applyInputs();
  void applySizes();
  void refresh();
  void choose(FullscreenMenuEntry which);
  void hideBall();
  void startHintTimer(std::uint64_t generation);
  void dragBegan(double x, double y);
  void dragMoved(double dx, double dy);
  void dragEnded(double dx, double dy);

  TalvoFullscreenControlsOwner& actions;
  TalvoFullscreenControlsInputs inputs;
  GestureClock clock;
  FullscreenControlsState controls;
  FullscreenControlsSize shownSize;
  bool hasSize = false;
  bool ballPressed = false; // the press under way began on the ball
  bool ballDragging = false;
  FullscreenMenuMetrics metrics;
  double textScale = 1;

  TalvoFullscreenBackCommandCapture capture;
  Gtk::Box dimming;
  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::ScrolledWindow scroller;
  Gtk::Box menuContent{Gtk::Orientation::VERTICAL, 12};
  Gtk::Grid grid;
  std::array<Gtk::Button*, entries.size()> entryButtons{};
  std::array<Gtk::Label*, entries.size()> entryLabels{};
  std::array<TalvoIcon*, entries.size()> entryIcons{};
  std::array<Gtk::Label*, entries.size()> entryCorners{};
  Gtk::Button hide;
  Gtk::Box hideLayout{Gtk::Orientation::HORIZONTAL, 8};
  TalvoIcon hideIcon{TalvoIconAsset::hide};
  Gtk::Label hideLabel;
  Gtk::Label caption;
  Gtk::Button ballButton;
  Gtk::Box hint;
  Gtk::Label hintLabel;
  Glib::RefPtr<Gtk::GestureDrag> drag;
  runtime::SourceGroup hintTimers;
  runtime::LifetimeToken lifetime;
  runtime::ScopedConnection languageChanged;
};
