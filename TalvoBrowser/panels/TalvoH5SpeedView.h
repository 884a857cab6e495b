#pragma once
// The page speed panel: twelve preset speeds, a stepper with typed input and a
// slider over 10…5000 percent in steps of 5, and the current speed as "1.25x".
// It keeps the percent it shows, seeded by the caller, and reports each change
// at once through updateSpeed; it never stores anything itself. Closing
// (backdrop, close button, Escape, footer button, Return) only calls dismiss.
#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "panels/PanelCard.h"

// min(max(W − 32, 0), 520) × min(max(H − 32, 0), 440).
PanelSize h5SpeedCardSize(int areaWidth, int areaHeight);

class TalvoH5SpeedView : public Gtk::Box {
public:
  static constexpr std::array<int, 12> presets{10, 20, 50, 100, 125, 150, 200, 300, 500, 1000, 2000, 5000};
  static constexpr double titleFontSize = 17;
  static constexpr double presetFontSize = 12;

  TalvoH5SpeedView(std::int64_t selectedSpeed, std::function<void(int)> updateSpeed, std::function<void()> dismiss);
  ~TalvoH5SpeedView() override;

  int selectedSpeed() const { return selected; }
  // Selects the clamped percent; reports it unless it is the one shown.
  void select(std::int64_t percent);

  Gtk::Button& presetButton(std::size_t index) { return *presetButtons.at(index); }
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  void applyTexts();
  void applyScheme();
  void refresh();
  void requestDismiss();

  int selected;
  std::function<void(int)> updateSpeed;
  std::function<void()> dismiss;

  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  PanelCard card{{.headerSpacing = 6, .headerMargin = 18, .contentSpacing = 18, .contentMargin = 20}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Box& content = card.content();
  Gtk::Grid presetGrid;
  std::array<Gtk::Button*, presets.size()> presetButtons{};
  Gtk::Box stepperRow{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label value;
  Gtk::SpinButton spin;
  Gtk::Scale scale{Gtk::Orientation::HORIZONTAL};
  Gtk::Box footerRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Button footer;
  PanelLayer panelLayer;
  PanelCardFollowers followers{[this] { applyTexts(); }, [this] { applyScheme(); }};
};
