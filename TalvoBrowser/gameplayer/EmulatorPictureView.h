#pragma once
// The game area's back layers: black, and the emulated picture fitted with
// the display aspect and drawn without smoothing, so every console pixel
// stays a sharp block at any size. GTK 4.8 cannot scale a texture without
// filtering, so the picture is a cairo node with the NEAREST filter; the
// frame's bytes are turned into a cairo surface once per frame.
#include <gtkmm.h>

#include <cairo.h>

#include <memory>
#include <optional>

#include "emulator/EmulatorSessionModel.h"

namespace gameplayer {

class EmulatorPictureView : public Gtk::Widget {
public:
  EmulatorPictureView();
  ~EmulatorPictureView() override;

  void setPicture(const std::optional<emulator::EmulatorPicture>& picture, std::optional<double> displayAspect);
  bool hasPicture() const { return surface != nullptr; }
  // Every size after the first.
  sigc::signal<void()> sizeChanged;

  // The frame, in any core pixel format, as an opaque cairo RGB24 surface.
  static cairo_surface_t* makeSurface(const emulator::EmulatorPicture& picture);
  // Appends the fitted, unsmoothed picture over black.
  static void appendPicture(GtkSnapshot* snapshot, cairo_surface_t* surface, double aspect, int width, int height);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  cairo_surface_t* surface = nullptr;
  double aspect = 1;
  std::optional<std::pair<int, int>> allocated;
};

} // namespace gameplayer
