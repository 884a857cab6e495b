#pragma once
// The list row of one custom engine: logo, name and template, a check mark
// when selected. A click selects; the context menu's Delete (or the delete
// button beneath the content, reachable through accessibility) asks for
// deletion. The row changes no model: it reports through its two callbacks.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "app/icons/TalvoIcon.h"
#include "runtime/ScopedConnection.h"
#include "search/SearchEngineProfile.h"
#include "search/settings/SearchEngineIconLoader.h"
#include "search/settings/TalvoSearchEngineLogo.h"

class TalvoCustomSearchEngineRow : public Gtk::Overlay {
public:
  static constexpr int height = 58;
  // The row's action group prefix; "row.delete" is the context-menu command.
  static constexpr const char* actionGroupName = "row";

  TalvoCustomSearchEngineRow(SearchEngineProfile engine, bool selected, std::function<void()> select,
                             std::function<void()> requestDelete,
                             std::shared_ptr<SearchEngineIconLoader> loader = SearchEngineIconLoader::shared());
  ~TalvoCustomSearchEngineRow() override;

  const SearchEngineProfile& engine() const { return profile; }
  bool isSelected() const { return selected; }
  void setSelected(bool selected);
  void setCallbacks(std::function<void()> select, std::function<void()> requestDelete);

  TalvoSearchEngineLogo& logo() { return logoView; }
  // Opens the context menu, as a secondary click does.
  void popupContextMenu();

private:
  void applyTexts();
  void contentClicked();

  SearchEngineProfile profile;
  bool selected;
  std::function<void()> select;
  std::function<void()> requestDelete;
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
