#pragma once
// The small two-colour emblem in a cover's corner (candle, cloud, cup,
// feather, flower, key, leaf, moon, mountain, toast), drawn with cairo in the
// canvas's own fractions: a canvas twice as wide stretches it, and the
// outline grows with the width only.
#include <gtkmm.h>

#include <cairo.h>

#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"

// max(0.11 × width, 2.4).
double readerBookCoverArtLineWidth(double width);

// Draws into (0, 0, width, height) of the context's user space, clipped to it.
void drawReaderBookCoverArt(cairo_t* cr, ReaderBookCoverStyle::Art kind, reader::ReaderColor color, reader::ReaderColor softColor,
                            double width, double height);

// The emblem as a widget (decorative: hidden from accessibility).
class ReaderBookCoverArt : public Gtk::Widget {
public:
  ReaderBookCoverArt(ReaderBookCoverStyle::Art kind, reader::ReaderColor color, reader::ReaderColor softColor);
  void set(ReaderBookCoverStyle::Art kind, reader::ReaderColor color, reader::ReaderColor softColor);

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  ReaderBookCoverStyle::Art kind;
  reader::ReaderColor color, softColor;
};
