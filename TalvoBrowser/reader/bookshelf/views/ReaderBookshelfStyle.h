#pragma once
// The style sheet of the bookshelf page, its cards and the home page's
// bookshelf card, remade for the current colour scheme; and the colours the
// page draws itself.
#include <gtkmm.h>

#include "palvik/Rgba.h"
#include "reader/layout/ReaderTextStyle.h"

void installReaderBookshelfStyle(const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

struct ReaderBookshelfColors {
  reader::ReaderColor addTileFill;
  reader::ReaderColor addTileAccent;

  static ReaderBookshelfColors forScheme(palvik::ColorScheme scheme);
};
