#pragma once
// The frame both EPUB forms share: a dimmed layer over the whole window, a
// centred card with a title, the form area and a bar of two equal buttons
// (Cancel and the bold confirm button). A tap on the dimmed area only takes
// the keyboard focus away; Escape cancels.
#include <gtkmm.h>

#include <functional>
#include <memory>
#include <string>

#include "app/panels/PanelLayer.h"

class EPUBFormCard : public Gtk::Box {
public:
  static constexpr int cardMaximumWidth = 430;
  static constexpr int cardEdgeMargin = 24;

  EPUBFormCard(const char* viewName, std::function<void()> cancel);

  Gtk::Box& formArea() { return form; }
  Gtk::Label& titleLabel() { return title; }
  Gtk::Button& cancelButton() { return cancel; }
  Gtk::Button& confirmButton() { return confirm; }
  PanelLayer& layer() { return *panelLayer; }

private:
  std::function<void()> cancelAction;
  Gtk::Box card{Gtk::Orientation::VERTICAL, 0};
  Gtk::Label title;
  Gtk::Box form{Gtk::Orientation::VERTICAL, 16};
  Gtk::Box buttons{Gtk::Orientation::HORIZONTAL, 0};
  Gtk::Button cancel, confirm;
  std::unique_ptr<PanelLayer> panelLayer;
};

// A label above a field, as both forms show them.
Gtk::Box& epubFieldGroup(Gtk::Label& label, Gtk::Entry& field, const char* name, bool outlined);
