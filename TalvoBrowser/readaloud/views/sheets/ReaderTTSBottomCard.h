#pragma once
// The card the timer and speed sheets draw in: a rounded, shadowed panel as
// tall as its content, at most 560 x 480, keeping 18 px clear on each side of
// the offered area and 18 px above its bottom edge, centred. Content taller
// than the room scrolls inside it. No action of its own.
#include <gtkmm.h>

#include "readaloud/views/sheets/ReaderTTSPlacedChild.h"

struct ReaderTTSBottomCardMetrics {
  static constexpr int maximumWidth = 560;
  static constexpr int maximumHeight = 480;
  static constexpr int margin = 18;
  static constexpr int contentSpacing = 10;
};

// The panel's rectangle in an offered area of width x height, for content of the height (at the panel's width).
ReaderTTSRect readerTTSBottomCardFrame(int width, int height,
                                       int contentHeight = ReaderTTSBottomCardMetrics::maximumHeight);

enum class ReaderTTSCardBackground { white, dark };

class ReaderTTSBottomCard : public Gtk::Box {
public:
  // The content is the sheet's own widget; it must outlive the card.
  ReaderTTSBottomCard(int bottomInset, ReaderTTSCardBackground background, Gtk::Widget& content);

  int bottomInset() const { return inset; }
  // Handed on by the presenter; the card's layout does not use it.
  void setBottomInset(int value) { inset = value; }
  const ReaderTTSRect& panelRect() const { return placement.childRect(); }

protected:
  // Presses beside the card go through to what lies beneath (the panel's backdrop).
  bool contains_vfunc(double, double) const override { return false; }

private:
  ReaderTTSRect frame(int width, int height) const;

  int inset;
  Gtk::Box column{Gtk::Orientation::VERTICAL, ReaderTTSBottomCardMetrics::contentSpacing};
  Gtk::ScrolledWindow scroll;
  ReaderTTSPlacedChild placement{scroll, [this](int width, int height) { return frame(width, height); }};
};
