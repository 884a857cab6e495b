#pragma once
// A widget that fills the area offered to it and puts its one child in the
// rectangle a placement function computes from that area. The sheets use it
// to pin their cards to the bottom centre with bounded sizes.
#include <gtkmm.h>

#include <functional>

struct ReaderTTSRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ReaderTTSRect&) const = default;
};

class ReaderTTSPlacedChild : public Gtk::Widget {
public:
  using Placement = std::function<ReaderTTSRect(int width, int height)>;

  ReaderTTSPlacedChild(Gtk::Widget& child, Placement placement);
  ~ReaderTTSPlacedChild() override;

  // Where the child was put at the last allocation.
  const ReaderTTSRect& childRect() const { return placed; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  // Only the child takes presses; the rest of the area lets them through.
  bool contains_vfunc(double, double) const override { return false; }

private:
  Gtk::Widget& child;
  Placement placement;
  ReaderTTSRect placed;
};
