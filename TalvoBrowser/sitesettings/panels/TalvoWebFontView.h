#pragma once
// The web font panel: eight preset scales and a custom one, the system font,
// five families and the imported font, for all pages. A preset, a family or
// the stored custom font saves and closes at once; a custom scale saves and
// stays; close and the backdrop only dismiss. The custom scale is typed in a
// small dialog over the card, which holds Escape and Return while it is up.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "nembra/WebSitePreferences.h"
#include "runtime/ScopedConnection.h"

// max(0, min(W − 36, 420)) × max(0, min(H − 36, 580)).
PanelSize webFontCardSize(int areaWidth, int areaHeight);

using WebFontFamilyChoice = std::optional<nembra::WebSiteFontFamily>;

struct WebFontFamilyRow {
  WebFontFamilyChoice family;
  const char* titleKey; // none for the custom font's row
  const char* identifier;
  const char* cssClass; // the row title's sample look
};
// The rows from top to bottom: the system font first.
const std::vector<WebFontFamilyRow>& webFontFamilyRows();

class TalvoWebFontView : public Gtk::Box {
public:
  static constexpr std::array<int, 8> scalePresets{75, 90, 100, 110, 125, 150, 175, 200};

  TalvoWebFontView(std::function<void(int, WebFontFamilyChoice)> save, std::function<void()> selectCustomFont,
                   std::function<void()> dismiss, std::optional<std::string> customFontName, int scale,
                   WebFontFamilyChoice family);
  ~TalvoWebFontView() override;

  int scale() const { return scale_; }
  const WebFontFamilyChoice& family() const { return family_; }
  bool isCustomScale() const;
  bool isShowingCustomScaleInput() const { return dialog.get_visible(); }

  void selectPreset(int percent);
  void selectFamily(WebFontFamilyChoice family);
  void selectCustomFamily();
  void showCustomScaleInput();
  void applyCustomScale();
  void commit();

  Gtk::Button& presetChip(int percent);
  Gtk::Button& familyButton(const char* identifier);
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  Gtk::Button& makeChip(const std::string& name);
  void applyTexts();
  void refresh();
  void closeCustomScaleInput();
  void requestDismiss();

  std::function<void(int, WebFontFamilyChoice)> save;
  std::function<void()> selectCustomFont;
  std::function<void()> dismiss;
  std::optional<std::string> customFontName;
  int scale_;
  WebFontFamilyChoice family_;

  Gtk::Box cardFrame;
  Gtk::Overlay cardOverlay;
  // The header 16 in at the sides and 12 at the top and bottom.
  PanelCard card{{.headerSpacing = 16, .headerMargin = 16, .contentMargin = 8, .close = PanelCard::Close::owners}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Box& content = card.content();
  Gtk::Label sizeTitle, typeTitle;
  std::vector<std::pair<int, Gtk::Button*>> presetChips;
  Gtk::Button customChip;
  std::vector<std::pair<const WebFontFamilyRow*, Gtk::Button*>> familyButtons;
  std::vector<std::pair<const WebFontFamilyRow*, Gtk::Label*>> familyTitles;
  Gtk::Box customRow{Gtk::Orientation::HORIZONTAL};
  Gtk::Button customSettings;
  Gtk::Button done;
  // The custom-scale dialog over the card.
  Gtk::Box scrim;
  Gtk::Box dialog{Gtk::Orientation::VERTICAL, 10};
  Gtk::Label dialogTitle, dialogMessage;
  Gtk::Entry scaleField;
  Gtk::Button cancelScale, apply;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
};
