#pragma once
// The list row of one custom engine: logo, name and template, a check mark
// when selected. A click selects; the context menu's Delete (or the delete
// button beneath the content, reachable through accessibility) asks for
// deletion. The row changes no model: it reports to its owner.
#include <gtkmm.h>

#include <memory>

#include "app/icons/TalvoIcon.h"
#include "runtime/ScopedConnection.h"
#include "search/SearchEngineProfile.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "search/settings/TalvoSearchEngineLogo.h"

// The search settings' answers to a custom engine's row.
class TalvoCustomSearchEngineRowOwner {
public:
  virtual void chooseEngine(const SearchEngineProfile& engine) = 0;
  virtual void requestDelete(const SearchEngineProfile& engine) = 0;

protected:
  ~TalvoCustomSearchEngineRowOwner() = default;
};

class TalvoCustomSearchEngineRow : public Gtk::Overlay {
public:
  static constexpr int height = 58;
  // The row's action group prefix; "row.delete" is the context-menu command.
  static constexpr const char* actionGroupName = "row";

  // The owner outlives the row.
  TalvoCustomSearchEngineRow(SearchEngineProfile engine, bool selected, TalvoCustomSearchEngineRowOwner& owner,
                             std::shared_ptr<SearchEngineIconLoader> loader = SearchEngineIconLoader::shared());
  ~TalvoCustomSearchEngineRow() override;

  const SearchEngineProfile& engine() const { return profile; }
  bool isSelected() const { return selected; }
  void setSelected(bool selected);

  TalvoSearchEngineLogo& logo() { return logoView; }
  // Opens the context menu, as a secondary click does.
  void popupContextMenu();

private:
  void applyTexts();
  void contentClicked();
  void askDelete();

  SearchEngineProfile profile;
  bool selected;
  TalvoCustomSearchEngineRowOwner& owner;
  // Kept for the row's life: nothing here moves the content aside.
  double offset = 0;
  bool isDeleteRevealed = false;
  bool didDrag = false;

  Gtk::Box deleteLayer{Gtk::Orientation::HORIZONTAL};
  Gtk::Button deleteBase;
  TalvoIcon deleteIcon{TalvoIconAsset::delete_, 21};
  Gtk::Button content;
  Gtk::Box contentRow{Gtk::Orientation::HORIZONTAL, 16};
  TalvoSearchEngineLogo logoView;
  Gtk::Box texts{Gtk::Orientation::VERTICAL, 1};
  Gtk::Label name;
  Gtk::Label templateText;
  Gtk::Label check;
  Glib::RefPtr<Gio::SimpleActionGroup> actions;
  Gtk::PopoverMenu contextMenu;
  runtime::ScopedConnection languageConnection;
};
