#pragma once
// The settings tab (the error line, one row per provider with the selection's
// check mark, and the add card) and the header's provider and model menus.
// A row opens the editor; choosing goes through the row's context menu or the
// provider menu.
#include <gtkmm.h>

#include <functional>
#include <vector>

#include "ai/center/TalvoAICenterModel.h"
#include "runtime/ScopedConnection.h"

struct TalvoAISettingsActions {
  std::function<void(const TalvoAIProvider&)> editProvider;
  std::function<void()> addProvider;
};

class TalvoAISettingsView : public Gtk::ScrolledWindow {
public:
  TalvoAISettingsView(TalvoAICenterModel& model, TalvoAISettingsActions actions);
  ~TalvoAISettingsView() override;

  void refresh();
  void refreshError();
  void applyTexts();
  // The row of a provider, by id.
  Gtk::Button* row(const foundation::UUID& id);

private:
  TalvoAICenterModel& model;
  TalvoAISettingsActions actions;
  Gtk::Box content{Gtk::Orientation::VERTICAL, 12};
  Gtk::Label errorLine;
  Gtk::Box rows{Gtk::Orientation::VERTICAL, 12};
  std::vector<std::pair<foundation::UUID, Gtk::Button*>> rowButtons;
  Gtk::Button addCard;
  Gtk::Label addLabel;
  runtime::ConnectionSet connections;
};

class TalvoAIProviderMenus : public Gtk::Box {
public:
  TalvoAIProviderMenus(TalvoAIStore& store, std::function<void()> addProvider);
  ~TalvoAIProviderMenus() override;

  void refresh();

private:
  TalvoAIStore& store;
  std::function<void()> addProvider;
  Gtk::MenuButton providerButton, modelButton;
  Gtk::Popover providerPopover, modelPopover;
  Gtk::Box providerItems{Gtk::Orientation::VERTICAL, 2}, modelItems{Gtk::Orientation::VERTICAL, 2};
  Gtk::Label providerTitle, providerValue, modelTitle, modelValue;
  runtime::ConnectionSet connections;
};
