#pragma once
// Shows the first of two candidates that fits the width it is given (its
// natural width), otherwise the second. Both stay children; only one is drawn.
#include <gtkmm.h>

class ViewThatFits : public Gtk::Widget {
public:
  ViewThatFits(Gtk::Widget& preferred, Gtk::Widget& fallback);
  ~ViewThatFits() override;

  // True while the preferred candidate is shown.
  bool showsPreferred() const { return preferredShown; }

protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  bool fits(int width) const;

  Gtk::Widget& preferred;
  Gtk::Widget& fallback;
  bool preferredShown = true;
};
