#pragma once
// The EPUB sheet: a save tab (a new book from the page, or the page as a
// chapter of a recent book) and an open tab (an EPUB file, or a recent book
// in the reader); both list the same recent books, each with a remove
// button. It decides nothing: each choice goes to its callback.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/panels/PanelLayer.h"
#include "export/epub/TalvoEPUBRequests.h"
#include "runtime/ScopedConnection.h"

class TalvoIcon;

// What the sheet's rows ask of the window.
class TalvoEPUBOperationOwner {
public:
  virtual void createNew() = 0;
  virtual void appendToBook(const ReaderBook& book) = 0;
  // False: no file picker yet, the open tab's file row is disabled.
  virtual bool offersPicker() const { return true; }
  virtual void openPicker() = 0;
  virtual void openBook(const ReaderBook& book) = 0;
  virtual void removeRecent(const ReaderBook& book) = 0;
  virtual void dismissOperation() = 0;

protected:
  ~TalvoEPUBOperationOwner() = default;
};

class TalvoEPUBOperationView : public Gtk::Box {
public:
  enum class Tab { save = 0, open = 1 };
  static constexpr int cardMaximumWidth = 460;
  static constexpr int cardEdgeMargin = 24;
  static constexpr int headerHeight = 58;

  // The window outlives the sheet.
  TalvoEPUBOperationView(std::vector<TalvoEPUBRecentItem> items, TalvoEPUBOperationOwner& actions);
  ~TalvoEPUBOperationView() override;

  // New items (a book was removed, the library changed); the tab stays.
  void update(std::vector<TalvoEPUBRecentItem> items);
  Tab selectedTab() const { return tab; }
  const std::vector<TalvoEPUBRecentItem>& items() const { return shownItems; }
  int listHeight() const { return list.get_height(); }

  Gtk::Button& closeButton() { return close; }
  PanelLayer& layer() { return *panelLayer; }
  // Taps on the dimmed area around the card.
  Gtk::GestureClick& backdropGestureForTesting() { return *backdropTap; }

private:
  void select(Tab selected);
  void rebuildRows();
  void applyTexts();

  std::vector<TalvoEPUBRecentItem> shownItems;
  TalvoEPUBOperationOwner& actions;
  Tab tab = Tab::save;

  Gtk::Box card{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button saveTab, openTab, close;
  Gtk::Label saveTitle, openTitle;
  Gtk::Box saveBar, openBar;
  std::unique_ptr<TalvoIcon> closeIcon;
  Gtk::ScrolledWindow list;
  Gtk::Box rows{Gtk::Orientation::VERTICAL, 0};
  Gtk::Button action;
  Gtk::Label actionText;
  std::unique_ptr<TalvoIcon> actionIcon;
  std::unique_ptr<PanelLayer> panelLayer;
  Glib::RefPtr<Gtk::GestureClick> backdropTap;
  runtime::ScopedConnection languageChanged;
};
