#pragma once
// The search settings screen: a dimmed backdrop with one centred panel that
// lists the engines (the selected one checked), opens the add form, and asks
// before deleting a custom engine. It changes no model: every effect leaves
// through the callbacks, and the caller closes it on dismiss. Escape closes
// it, or cancels the delete confirmation while that is open.
#include <gtkmm.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"
#include "search/SearchEngineProfile.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "search/settings/TalvoAddSearchEngineView.h"
#include "search/settings/TalvoCustomSearchEngineRow.h"
#include "search/settings/TalvoSearchEngineLogo.h"

// min(max(W − 32, 0), 640) × min(max(H − 32, 0), 680).
PanelSize searchSettingsPanelSize(int areaWidth, int areaHeight);
// The confirmation card's width: up to 500, kept 32 from either side.
int searchDeleteCardWidth(int areaWidth);
// Row font size from the desktop's text scale (17 at 1.0) and the row height
// it gives: the larger of 54 and 2.5 × the font size.
double searchSettingsRowFontSize(double textScale);
int searchSettingsRowHeight(double rowFontSize);

// A built-in engine's row: logo, name and, when selected, a check mark.
class TalvoSearchEngineRowButton : public Gtk::Button {
public:
  TalvoSearchEngineRowButton(const SearchEngineProfile& engine, bool selected, double rowFontSize,
                             std::shared_ptr<SearchEngineIconLoader> loader);
  const SearchEngineProfile& engine() const { return logoView.engine(); }
  void setSelected(bool selected);
  bool isSelected() const { return check.get_visible(); }
  void setRowFontSize(double size);
  TalvoSearchEngineLogo& logo() { return logoView; }

private:
  Gtk::Box content{Gtk::Orientation::HORIZONTAL, 16};
  TalvoSearchEngineLogo logoView;
  Gtk::Label name;
  Gtk::Label check;
};

class TalvoSearchSettingsView : public Gtk::Box,
                                private TalvoCustomSearchEngineRowOwner,
                                private TalvoAddSearchEngineOwner {
public:
  using SelectAction = std::function<void(const SearchEngineProfile&)>;
  // True when an engine was added.
  using AddAction = std::function<bool(const std::string& name, const std::string& templateText)>;
  using DeleteAction = std::function<void(const SearchEngineProfile&)>;

  TalvoSearchSettingsView(std::vector<SearchEngineProfile> engines, std::string selectedID, SelectAction select,
                          AddAction add, DeleteAction delete_, std::function<void()> dismiss,
                          std::shared_ptr<SearchEngineIconLoader> loader = SearchEngineIconLoader::shared());
  ~TalvoSearchSettingsView() override;

  // New values from the caller; the add form and a pending confirmation stay
  // as they are. Rows of unchanged engines are kept, so their logos are not
  // fetched again.
  void update(std::vector<SearchEngineProfile> engines, std::string selectedID);

  const std::vector<SearchEngineProfile>& engines() const { return engineList; }
  const std::string& selectedID() const { return selected; }
  bool isAdding() const { return static_cast<bool>(addForm); }
  const std::optional<SearchEngineProfile>& deleteCandidate() const { return candidate; }

  // The state changes the screen's own controls make.
  void showAddForm();
  void closeAddForm();
  void requestDelete(const SearchEngineProfile& engine) override;
  void cancelDelete();
  void confirmDelete();
  // What Escape does: cancel the confirmation when it is open, else dismiss.
  void escape();

  // Controls, for the window and for tests.
  Gtk::Label& titleLabelForTesting() { return title; }
  PanelLayer& layer() { return panelLayer; }
  // The built-in row of an engine id, or null.
  TalvoSearchEngineRowButton* builtInRow(const std::string& id);
  // The custom row of an engine id, or null.
  TalvoCustomSearchEngineRow* customRow(const std::string& id);
  TalvoAddSearchEngineView* addEngineForm() { return addForm.get(); }
  PanelLayer& confirmationLayer() { return cardLayer; }

private:
  void rebuildRows();
  void applySelection();
  void applyTexts();
  void applyColors();
  void refreshState();
  void chooseEngine(const SearchEngineProfile& engine) override;
  void leaveAddForm() override { closeAddForm(); }
  void saveCustomEngine(const std::string& name, const std::string& templateText) override;

  std::vector<SearchEngineProfile> engineList;
  std::string selected;
  SelectAction select;
  AddAction add;
  DeleteAction deleteAction;
  std::function<void()> dismiss;
  std::shared_ptr<SearchEngineIconLoader> loader;
  std::optional<SearchEngineProfile> candidate;
  double rowFontSize = 17;

  Gtk::Overlay root;
  Gtk::Box panel{Gtk::Orientation::VERTICAL};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title;
  Gtk::Button close;
  Gtk::Separator divider{Gtk::Orientation::HORIZONTAL};
  Gtk::ScrolledWindow list;
  Gtk::Box rowsBox{Gtk::Orientation::VERTICAL};
  Gtk::Button addRow;
  Gtk::Box addRowContent{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Image addIcon;
  Gtk::Label addLabel;
  std::map<std::string, std::unique_ptr<TalvoSearchEngineRowButton>> builtInRows;
  std::map<std::string, std::unique_ptr<TalvoCustomSearchEngineRow>> customRows;
  std::unique_ptr<TalvoAddSearchEngineView> addForm;
  PanelLayer panelLayer;

  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Label cardTitle;
  Gtk::Label cardName;
  Gtk::Box cardButtons{Gtk::Orientation::HORIZONTAL, 14};
  Gtk::Button cardCancel;
  Gtk::Button cardConfirm;
  PanelLayer cardLayer;

  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
