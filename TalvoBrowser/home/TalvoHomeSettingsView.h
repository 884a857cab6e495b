#pragma once
// The card in which the user picks the home page: the built-in default or an
// address of their own. It checks the address as the stored setting will;
// storing is the `save` callback's business, which answers whether the
// address was taken (the sheet then closes). Escape and the close and cancel
// buttons only close; Return saves while saving is possible.
#include <gtkmm.h>

#include <functional>
#include <string>

#include "app/panels/PanelCard.h"
#include "app/panels/PanelLayer.h"
#include "runtime/ScopedConnection.h"

class TalvoHomeSettingsView : public Gtk::Box {
public:
  enum class Choice { defaultHome, custom };

  TalvoHomeSettingsView(const std::string& currentURL, std::function<bool(const std::string&)> save,
                        std::function<void()> dismiss);
  ~TalvoHomeSettingsView() override;

  Choice choice() const { return selected; }
  void select(Choice choice);
  // The field is own-address text that does not make an address (an empty field is not).
  bool isEntryInvalid() const;
  bool canSave() const;
  void saveChoice();

  PanelLayer& layer() { return panelLayer; }

private:
  void applyTexts();
  void refresh();

  std::function<bool(const std::string&)> saveAddress;
  std::function<void()> dismiss;
  Choice selected;

  PanelCard card{{.contentSpacing = 18}};
  Gtk::Label& title = card.title();
  Gtk::Button& close = card.closeButton();
  Gtk::Box& body = card.content();
  Gtk::Box segments{Gtk::Orientation::HORIZONTAL};
  Gtk::ToggleButton defaultToggle;
  Gtk::ToggleButton customToggle;
  Gtk::Label defaultAddress;
  Gtk::Box customBox{Gtk::Orientation::VERTICAL, 8};
  Gtk::Label customLabel;
  Gtk::Entry field;
  Gtk::Label invalid;
  Gtk::Box footer{Gtk::Orientation::HORIZONTAL};
  Gtk::Button cancel;
  Gtk::Button save;
  PanelLayer panelLayer;
  runtime::ScopedConnection languageConnection;
  runtime::ScopedConnection schemeConnection;
};
