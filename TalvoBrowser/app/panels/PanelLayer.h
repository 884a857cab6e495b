#pragma once
// A layer over a window: a dimmed backdrop over the whole area and one panel
// centred on it, sized from the area by a plain function. A click on the
// backdrop does nothing and reaches nothing below.
#include <gtkmm.h>

#include <functional>

#include "palvik/Rgba.h"

struct PanelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PanelSize&) const = default;
};

class PanelLayer : public Gtk::Widget {
public:
  using SizeRule = std::function<PanelSize(int areaWidth, int areaHeight)>;

  PanelLayer(Gtk::Widget& panel, SizeRule sizeRule, palvik::Rgba backdrop);
  ~PanelLayer() override;

  void setBackdrop(palvik::Rgba color);
  PanelSize panelSize() const { return lastPanelSize; }
  // The point (in the layer's coordinates) lies on the centred panel.
  bool isOnPanel(double x, double y) const;

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;
  void snapshot_vfunc(const Glib::RefPtr<Gtk::Snapshot>& snapshot) override;

private:
  Gtk::Widget& panel;
  SizeRule sizeRule;
  palvik::Rgba backdrop;
  PanelSize lastPanelSize;
};
