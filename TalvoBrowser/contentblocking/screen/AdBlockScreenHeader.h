#pragma once
// The header row of every page of the ad-block screen: an optional back
// button, the page title and the page's own buttons, in three equal thirds so
// the title stays centred whatever the sides hold.
#include <gtkmm.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/icons/TalvoIcon.h"

struct AdBlockHeaderBack {
  std::string titleKey;
  std::function<void()> action;
};

class AdBlockScreenHeader : public Gtk::Box {
public:
  // back: none for the settings page; trailing: the page's buttons, in order.
  AdBlockScreenHeader(std::string titleKey, std::optional<AdBlockHeaderBack> back,
                      std::vector<Gtk::Widget*> trailing = {});

  void applyTexts();
  void setHeight(double height);
  Gtk::Button* backButton() { return back ? &backButton_ : nullptr; }

private:
  std::string titleKey;
  std::optional<AdBlockHeaderBack> back;
  Gtk::Box leading;
  Gtk::Label title;
  Gtk::Box trailingBox{Gtk::Orientation::HORIZONTAL, 13};
  Gtk::Button backButton_;
  Gtk::Box backLabel{Gtk::Orientation::HORIZONTAL, 6};
  TalvoIcon backIcon{TalvoIconAsset::back, 18};
  Gtk::Label backText;
};

// A text button of the header: the key's text in the accent colour, greyed
// while it cannot be used.
class AdBlockHeaderButton : public Gtk::Button {
public:
  AdBlockHeaderButton(std::string key, const char* name, std::function<void()> action);
  void applyTexts();

private:
  std::string key;
  Gtk::Label text;
};
