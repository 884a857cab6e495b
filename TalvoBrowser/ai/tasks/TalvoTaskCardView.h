#pragma once
// The look the task cards share: a dimmed backdrop over the whole window and
// a centred card with a header (title and close button), a divider and a
// scrolling body, and for some a footer row under another divider. A card is
// marked modal; the card's own size follows its kind (TalvoTaskCardLayout).
#include <gtkmm.h>

#include <functional>
#include <string>

#include "ai/tasks/TalvoTaskCardLayout.h"
#include "ai/views/TalvoAICenterParts.h"

class TalvoTaskCardView : public Gtk::Box {
public:
  ~TalvoTaskCardView() override;

  Gtk::Button& closeButton() { return close; }
  Gtk::Label& titleLabel() { return title; }
  // Where the card is now, in the view's coordinates (tests press beside it).
  PanelSize cardSize() const { return layer.panelSize(); }

protected:
  // backdropPressed empty: a press on the backdrop does nothing.
  TalvoTaskCardView(TalvoTaskCard kind, const std::string& name, std::function<void()> backdropPressed);
  // The body scrolls; the footer shows only once something is put in it.
  Gtk::Box& body() { return bodyBox; }
  Gtk::Box& footer();
  // Runs a closure once the event that led here is over: the window may drop this card in it.
  // Ahead of redraws, so a card with a busy spinner still answers at once.
  void afterEvent(std::function<void()> action);

private:
  Gtk::Box card{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box header{Gtk::Orientation::HORIZONTAL, 10};
  Gtk::Label title;
  Gtk::Box spacer;
  Gtk::Button close;
  Gtk::Separator topDivider, bottomDivider;
  Gtk::ScrolledWindow scroll;
  Gtk::Box bodyBox{Gtk::Orientation::VERTICAL, 0};
  Gtk::Box footerRow{Gtk::Orientation::HORIZONTAL, 8};
  TalvoAILayer layer;
};
