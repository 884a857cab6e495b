#pragma once
// The user-agent panel: phone, desktop or custom, with the custom text typed
// in an editor, for every site or (with a scope) for one site. It keeps the
// mode and text being edited and reports Save with the mode and the trimmed
// text; it never closes itself. Save (and Return outside the editor) works
// only while the choice is usable: not custom with a blank text.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"
#include "sitesettings/UserAgentSettings.h"

// min(max(W − 32, 0), 600) × min(max(H − 32, 0), 580).
PanelSize userAgentCardSize(int areaWidth, int areaHeight);

// Custom mode needs a text that is not blank.
bool canSaveUserAgent(UserAgentMode mode, std::string_view customValue);

class TalvoUserAgentView : public Gtk::Box {
public:
  TalvoUserAgentView(UserAgentMode mode, std::string customValue, std::optional<UserAgentScope> scope,
                     std::function<void(UserAgentMode, std::string)> save, std::function<void()> dismiss);
  ~TalvoUserAgentView() override;

  UserAgentMode mode() const { return editedMode; }
  std::string customValue() const;
  const std::optional<UserAgentScope>& scope() const { return scope_; }
  void selectMode(UserAgentMode mode);
  // The Save button's action.
  void requestSave();

  Gtk::ToggleButton& modeButton(UserAgentMode mode) { return modeButtons[static_cast<std::size_t>(mode)]; }
  Gtk::TextView& editor() { return textView; }
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  void applyTexts();
  void applyScheme();
  void refresh();
  void requestDismiss();

  UserAgentMode editedMode;
  std::optional<UserAgentScope> scope_;
  std::function<void(UserAgentMode, std::string)> saveHandler;
  std::function<void()> dismiss;

  Gtk::Box cardFrame;
  PanelCard card{{.headerSpacing = 8, .headerMargin = 18, .contentSpacing = 18, .contentMargin = 20}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Label siteCaption;
  Gtk::Box modePicker{Gtk::Orientation::HORIZONTAL};
  std::array<Gtk::ToggleButton, 3> modeButtons;
  Gtk::Label hint;
  Gtk::Box editorFrame;
  Gtk::TextView textView;
  Gtk::Label value;
  Gtk::Button cancel;
  Gtk::Button save;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
