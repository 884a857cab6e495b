#pragma once
// Draws one icon of the set as a single-colour shape: the drawing's own
// colours are ignored and the widget's CSS foreground colour fills it. The
// icon keeps its aspect ratio, fits the widget's allocation and is centred.
#include <gtkmm.h>

#include "app/icons/TalvoIconAsset.h"

class TalvoIcon : public Gtk::Widget {
public:
  // size: the frame (width and height) asked for; the caller may resize it.
  explicit TalvoIcon(TalvoIconAsset asset, int size = 16);

  TalvoIconAsset asset() const { return iconAsset; }
  void setAsset(TalvoIconAsset asset);
  // Drawn flipped left to right about its centre.
  bool isMirrored() const { return mirrored; }
  void setMirrored(bool mirrored);
  // Flipped as drawn now: mirrored, or a back or forward arrow in a right-to-left widget (not both).
  bool isDrawnMirrored() const;

  // The file drawn for the icon on a display; nullptr when nothing draws it.
  static Glib::RefPtr<Gio::File> drawingFile(TalvoIconAsset asset,
                                             const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());
  // The icon's shape as an alpha mask of pixelSize × pixelSize (cached); nullptr on failure.
  static Glib::RefPtr<Gdk::Pixbuf> mask(TalvoIconAsset asset, int pixelSize,
                                        const Glib::RefPtr<Gdk::Display>& display = Gdk::Display::get_default());

protected:
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;

private:
  TalvoIconAsset iconAsset;
  int requestedSize;
  bool mirrored = false;
};
