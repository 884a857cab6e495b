#pragma once
// The panel of paging by clicks: the six layouts in two rows of three cells,
// the current one marked, the on/off switch and OK. It shows the values it is
// given and reports each choice through its handlers; choosing a layout
// neither switches paging on nor closes the panel. A click beside the card,
// Escape and OK call dismiss.
#include <gtkmm.h>

#include <array>
#include <functional>

#include "app/icons/TalvoIconAsset.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"
#include "sitesettings/touchpaging/TalvoTouchPagingSwitch.h"
#include "web/touchpaging/WebTouchPagingMode.h"

// The picture of a layout.
TalvoIconAsset touchPagingIcon(WebTouchPagingMode mode);

// min(W − 36, 300), and 0 for a space narrower than 36.
int touchPagingCardWidth(int areaWidth);

class TalvoTouchPagingView : public Gtk::Box {
public:
  TalvoTouchPagingView(bool isEnabled, WebTouchPagingMode mode, std::function<void(bool)> setEnabled,
                       std::function<void(WebTouchPagingMode)> selectMode, std::function<void()> dismiss);
  ~TalvoTouchPagingView() override;

  // The values after the owner stored a choice.
  void update(bool isEnabled, WebTouchPagingMode mode);
  bool isEnabled() const { return enabled; }
  WebTouchPagingMode mode() const { return shownMode; }

  Gtk::Button& cell(WebTouchPagingMode mode);
  TalvoTouchPagingSwitch& enabledSwitch() { return toggle; }
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  void applyTexts();
  void applyScheme();
  void refresh();
  void requestDismiss();

  bool enabled;
  WebTouchPagingMode shownMode;
  std::function<void(bool)> setEnabled;
  std::function<void(WebTouchPagingMode)> selectMode;
  std::function<void()> dismiss;

  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  Gtk::Box card{Gtk::Orientation::VERTICAL};
  std::array<Gtk::Box, 2> cellRows{Gtk::Box(Gtk::Orientation::HORIZONTAL), Gtk::Box(Gtk::Orientation::HORIZONTAL)};
  std::array<Gtk::Button*, 6> cells{};
  std::array<Gtk::Box*, 6> cellFrames{};
  Gtk::Box switchRow{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Label switchLabel;
  TalvoTouchPagingSwitch toggle;
  Gtk::Separator separator{Gtk::Orientation::HORIZONTAL};
  Gtk::Button done;
  Gtk::Label doneLabel;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
