#pragma once
// Where the page area's layers stand: at rest they fill it, and each frame
// drawn at rest hands out a picture of them; while the address capsule is
// swiped they are drawn moved sideways and the neighbouring tab comes in
// beside them, drawn from its last picture. The neighbour is only drawn: it
// takes no input and is not read out.
#include <gtkmm.h>

#include <functional>
#include <optional>

class BrowserPageAreaStage : public Gtk::Widget {
public:
  struct Neighbour {
    // Its last picture; none: a plain page.
    Glib::RefPtr<Gdk::Paintable> picture;
    Gdk::RGBA plain;
    // The next tab comes in from the right, the previous one from the left.
    bool isNext = false;
  };

  explicit BrowserPageAreaStage(Gtk::Widget& layers);
  ~BrowserPageAreaStage() override;
  BrowserPageAreaStage(const BrowserPageAreaStage&) = delete;
  BrowserPageAreaStage& operator=(const BrowserPageAreaStage&) = delete;

  // The layers moved by `offset` (leftward below 0) with the neighbour beside them.
  void showSwipe(double offset, Neighbour neighbour);
  void rest();

  double offset() const { return offset_; }
  const std::optional<Neighbour>& neighbour() const { return neighbour_; }
  // The picture of the layers, after each frame drawn at rest.
  std::function<void(const Glib::RefPtr<Gdk::Paintable>&)> drawnAtRest;

protected:
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  void drawNeighbour(const Glib::RefPtr<Gtk::Snapshot>& snapshot, int width, int height);
  void drawKeepingPicture(const Glib::RefPtr<Gtk::Snapshot>& snapshot, int width, int height);

  Gtk::Widget& layers;
  double offset_ = 0;
  std::optional<Neighbour> neighbour_;
};
