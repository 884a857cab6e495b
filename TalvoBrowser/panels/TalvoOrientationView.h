#pragma once
// The orientation picker: three cards (automatic, portrait, landscape) with a
// ring on the window's current mode, over a dimmed backdrop. A card reports
// its mode through select and closes nothing; the backdrop and the close
// button call dismiss. The desktop has no screen orientation to turn: the
// picker only reports the chosen mode, and no menu entry opens it yet.
#include <gtkmm.h>

#include <array>
#include <functional>

#include "app/icons/TalvoIcon.h"
#include "app/orientation/ScreenOrientationController.h"
#include "panels/PanelCard.h"

// Where the panel hangs in a space: wide (height below width) leaves 160 at
// the sides and 38 above, else 24 and 174; never wider than 720.
struct OrientationPanelFrame {
  static constexpr double maximumWidth = 720;

  bool isWide = false;
  double sideInset = 0;
  double topInset = 0;
  double width = 0;

  static OrientationPanelFrame of(double spaceWidth, double spaceHeight);
  bool operator==(const OrientationPanelFrame&) const = default;
};

class TalvoOrientationView : public Gtk::Widget {
public:
  static constexpr double titleFontSize = 20;
  static constexpr double choiceFontSize = 15;
  static constexpr double cardHeight = 112;

  TalvoOrientationView(ScreenOrientationMode mode, std::function<void(ScreenOrientationMode)> select,
                       std::function<void()> dismiss);
  ~TalvoOrientationView() override;

  // The window's mode after it stored a choice: the ring follows it.
  void setMode(ScreenOrientationMode mode);
  ScreenOrientationMode mode() const { return current; }

  Gtk::Button& card(ScreenOrientationMode mode) { return *cards.at(static_cast<std::size_t>(mode)); }
  Gtk::Widget& panel() { return panelBox; }
  bool isCardSelected(ScreenOrientationMode mode) const;
  double backdropOpacity() const;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void build();
  void applyTexts();
  void applySelection();
  void released(double x, double y);

  ScreenOrientationMode current;
  std::function<void(ScreenOrientationMode)> select;
  std::function<void()> dismiss;

  Gtk::Overlay panelBox;
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  Gtk::Box cardRow{Gtk::Orientation::HORIZONTAL, 14};
  std::array<Gtk::Button*, 3> cards{};
  std::array<Gtk::Label*, 3> cardTitles{};
  std::array<Gtk::Widget*, 3> rings{};
  Gtk::Button close;
  TalvoIcon closeIcon{TalvoIconAsset::close, 20};
  Gtk::Allocation panelArea;
  PanelCardFollowers followers{[this] { applyTexts(); }, [this] { queue_draw(); }};
};
