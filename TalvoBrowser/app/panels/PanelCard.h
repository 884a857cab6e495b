#pragma once
// The card of a panel: a header row (the title, then the close button), a rule
// under it, and below the rule a scroller holding the content box, or (with
// Body::owners) whatever the owner appends. Texts, names and classes stay the
// owner's: it styles the parts it is given.
#include <gtkmm.h>

#include <initializer_list>
#include <string>

class PanelCard : public Gtk::Box {
public:
  enum class Body { scrolling, owners };
  // The close symbol, flat or framed, or a face the owner gives the button.
  enum class Close { flatSymbol, symbol, owners };

  struct Layout {
    int headerSpacing = 0;
    int headerMargin = 0;
    int contentSpacing = 0;
    int contentMargin = 0;
    Close close = Close::flatSymbol;
    Body body = Body::scrolling;
  };

  explicit PanelCard(Layout layout);
  ~PanelCard() override;

  Gtk::Box& header() { return header_; }
  Gtk::Label& title() { return title_; }
  Gtk::Button& closeButton() { return close_; }
  // Empty with Body::owners.
  Gtk::ScrolledWindow& scroller() { return scroller_; }
  Gtk::Box& content() { return content_; }

private:
  Gtk::Box header_{Gtk::Orientation::HORIZONTAL};
  Gtk::Label title_;
  Gtk::Button close_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box content_{Gtk::Orientation::VERTICAL};
};

// Puts a card into `frame` (the layer's panel), `shadowRoom` in from its edges,
// clipped to its corners, named, and modal to assistive technologies.
void frameCard(Gtk::Box& frame, Gtk::Widget& card, int shadowRoom, const std::string& name,
               std::initializer_list<const char*> classes);
