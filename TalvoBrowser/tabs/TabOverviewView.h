#pragma once
// The window switcher: a panel centred over a dimmed backdrop that lists the
// window's tabs and its open reader windows, in a regular and a private
// section. Everything it shows comes from the configuration and everything it
// changes goes through the configuration's closures; it keeps only the section
// shown and whether the close-all confirmation is up.
//
// The presenter builds one panel per showing, places it over the area it
// covers, calls update() whenever the window's tabs or reader windows change,
// and removes it when closePanel is called.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"
#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"
#include "tabs/TabOverviewEntries.h"
#include "tabs/TabOverviewRows.h"

class TabOverviewView : public Gtk::Box {
public:
  TabOverviewView(WindowOverviewConfiguration configuration, std::function<void()> closePanel);
  ~TabOverviewView() override;

  // Shows the new state; keeps the section and the confirmation.
  void update(WindowOverviewConfiguration configuration);

  bool showsPrivateTabs() const { return privateSection; }
  void setShowsPrivateTabs(bool showsPrivate);
  bool isShowingCloseAllConfirmation() const { return confirming; }
  const std::vector<WindowOverviewItem>& entries() const { return shownEntries; }
  bool isShowingPrivateEmptyState() const;

  Gtk::Button& closeButton() { return close; }
  Gtk::Widget& panel() { return card; }
  PanelLayer& layer() { return panelLayer; }

private:
  void build();
  void applyTexts();
  void applyBackdrop();
  void refresh();
  void rebuildRows();
  void selectEntry(const WindowOverviewItem& item);
  void closeEntry(const WindowOverviewItem& item);
  void openNewTab();
  void setConfirming(bool showing);
  void confirmCloseAll();
  void requestClose();

  WindowOverviewConfiguration configuration;
  std::function<void()> closePanel;
  bool privateSection = false;
  bool confirming = false;
  std::vector<WindowOverviewItem> shownEntries;

  Gtk::Overlay root;
  Gtk::Box cardFrame; // room for the card's shadow inside the layer's clip
  PanelCard card{
      {.headerSpacing = 6, .headerMargin = 16, .close = PanelCard::Close::owners, .body = PanelCard::Body::owners}};
  Gtk::Label& heading = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Box picker{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton regularButton;
  Gtk::ToggleButton privateButton;
  Gtk::Stack content;
  Gtk::ScrolledWindow scroller;
  // The rows scroll the entry the keys reach into view themselves.
  Gtk::Viewport viewport{Glib::RefPtr<Gtk::Adjustment>(), Glib::RefPtr<Gtk::Adjustment>()};
  TabOverviewRows entryRows;
  Gtk::Box emptyState{Gtk::Orientation::VERTICAL};
  TalvoIcon emptyIcon{TalvoIconAsset::hide, 34};
  Gtk::Label emptyTitle;
  Gtk::Label emptyDescription;
  Gtk::Box footer{Gtk::Orientation::HORIZONTAL, 6};
  Gtk::Button newTab;
  Gtk::Button closeAll;
  Gtk::Box alertArea{Gtk::Orientation::VERTICAL};
  Gtk::Box alert{Gtk::Orientation::VERTICAL, 16};
  Gtk::Label alertTitle;
  Gtk::Box alertButtons{Gtk::Orientation::HORIZONTAL, 8};
  Gtk::Button cancelButton;
  Gtk::Button confirmButton;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
