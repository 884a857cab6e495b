#pragma once
// A window onto the spread stack: exactly the size it is given, whatever its
// children measure, with each child placed at its own rectangle (which may
// reach outside) and everything outside clipped. A Gtk::Fixed would grow to
// hold its children and show the neighbouring spreads.
#include <gtkmm.h>

#include <vector>

#include "reader/layout/ReaderGeometryTypes.h"

namespace reader {

class ReaderSpreadClip : public Gtk::Widget {
public:
  ReaderSpreadClip();
  ~ReaderSpreadClip() override;

  void setSize(int width, int height);
  // Adds the child on top of the others, or moves it.
  void place(Gtk::Widget& child, ReaderRect frame);
  void removeChild(Gtk::Widget& child);

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override { return Gtk::SizeRequestMode::CONSTANT_SIZE; }
  void measure_vfunc(Gtk::Orientation orientation, int forSize, int& minimum, int& natural, int& minimumBaseline,
                     int& naturalBaseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  struct Placed {
    Gtk::Widget* child;
    ReaderRect frame;
  };
  std::vector<Placed> children;
  int width = 0;
  int height = 0;
};

} // namespace reader
