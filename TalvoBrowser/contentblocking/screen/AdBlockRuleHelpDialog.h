#pragma once
// The rule syntax help: a dimmed layer over the whole screen with a card of
// four kinds of filter line, each explained and shown by an example line, and
// Done. Clicks on the dimmed area do nothing.
#include <gtkmm.h>

#include <array>
#include <functional>
#include <string>
#include <string_view>

class AdBlockRuleHelpDialog : public Gtk::Box {
public:
  static constexpr int cardWidth = 284;

  explicit AdBlockRuleHelpDialog(std::function<void()> done);
  void applyTexts();
  Gtk::Button& doneButton() { return done_; }

private:
  struct Section {
    Section(std::string_view key, const char* example) : key(key), example(example) {}
    std::string_view key;
    const char* example; // shown verbatim, never translated
    Gtk::Label text;
    Gtk::Label exampleLine;
  };

  Gtk::Box card{Gtk::Orientation::VERTICAL};
  Gtk::Label title;
  std::array<Section, 4> sections;
  Gtk::Button done_;
  Gtk::Label doneText;
};
