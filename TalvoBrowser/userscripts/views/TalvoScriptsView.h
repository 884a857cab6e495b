#pragma once
// The user-script manager: a large panel over the window, above a dimmed
// backdrop that ignores clicks. Six screens share one header (back, save,
// edit, add, close) and a title: the script list, the ways to add a script,
// one script's detail or install preview, the editor, the read-only source
// and the installing progress or failure. Uninstalling asks first, in a card
// over the panel. Escape goes back one screen everywhere but in the editor;
// Ctrl+S saves there.
#include <gtkmm.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/panels/PanelLayer.h"
#include "palvik/Rgba.h"
#include "runtime/ScopedConnection.h"
#include "userscripts/TalvoScriptsSheet.h"

class UserScriptSourceTextView;
class TalvoIcon;

// min(max(W − 32, 0), 840) × max(H − 32, 0).
PanelSize scriptsPanelSize(int areaWidth, int areaHeight);
// The confirmation card keeps 32 from each side and is at most 430 wide.
int uninstallCardWidth(int areaWidth);

class TalvoScriptsView : public Gtk::Box {
public:
  TalvoScriptsView(TalvoScriptsInputs inputs, TalvoScriptsOwner& actions);
  ~TalvoScriptsView() override;

  // New inputs from the window after a change; where the user is stays.
  void update(TalvoScriptsInputs inputs);
  TalvoScriptsSheet& sheet() { return sheet_; }
  const TalvoScriptsSheet& sheet() const { return sheet_; }
  PanelLayer& layer() { return panelLayer; }
  Gtk::Widget& panel() { return panelBox; }
  bool isShowingUninstallConfirmation() const { return dialogLayer != nullptr; }

private:
  void render();
  void renderHeader();
  void renderContent();
  void renderDialog();
  void applyScheme(palvik::ColorScheme scheme);
  void refreshEditorState();
  void openFileChooser();
  bool handleKey(guint keyval, Gdk::ModifierType state);

  // Screens (each returns the widget placed under the title).
  Gtk::Widget& managerScreen();
  Gtk::Widget& scopeHeader(const UserScriptScope& scope);
  Gtk::Widget& scriptRow(const UserScriptRecord& record);
  Gtk::Widget& emptyState();
  Gtk::Widget& addMethodScreen();
  Gtk::Widget& siteRow(const struct ScriptSite& site);
  Gtk::Widget& detailScreen();
  Gtk::Widget& installRow(const UserScriptRecord& candidate);
  Gtk::Widget& summaryTiles(const UserScriptRecord& record);
  Gtk::Widget& enableRow(const UserScriptRecord& record);
  Gtk::Widget& section(const std::string& titleKey, const std::string& value);
  Gtk::Widget& linkSection(const std::string& titleKey, const foundation::URL& address, const char* name);
  Gtk::Widget& installingScreen();
  Gtk::Widget& editorScreen();
  Gtk::Widget& sourceScreen();
  Gtk::Widget& uninstallCard(const UserScriptRecord& record);
  Gtk::Widget& scrolled(Gtk::Widget& child);

  TalvoScriptsSheet sheet_;
  Gtk::Overlay stack;
  Gtk::Box panelBox{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 12};
  Gtk::Button backButton;
  Gtk::Label title;
  Gtk::Button saveButton;
  Gtk::Button editButton;
  Gtk::Button addButton;
  Gtk::Button closeButton;
  Gtk::Box content{Gtk::Orientation::VERTICAL};
  PanelLayer panelLayer;
  std::unique_ptr<Gtk::Box> dialogCard;
  std::unique_ptr<PanelLayer> dialogLayer;
  Glib::RefPtr<Gtk::FileChooserNative> fileChooser;

  // The screen drawn now; the editor and source keep their widgets while shown.
  std::optional<ScriptsScreen> drawnScreen;
  Gtk::TextView* editorText = nullptr;
  Gtk::Label* editorName = nullptr;
  Gtk::Label* editorValidation = nullptr;
  Gtk::Button* editorSave = nullptr;
  Gtk::Label* editorSaveTitle = nullptr;
  UserScriptSourceTextView* sourceView = nullptr;
  Gtk::ScrolledWindow* scroller = nullptr;
  bool syncingEditor = false;
  runtime::ConnectionSet connections;
};
