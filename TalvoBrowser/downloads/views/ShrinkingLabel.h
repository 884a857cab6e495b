#pragma once
// A one-line label whose text first shrinks (down to a minimum scale) to fit
// its width, and only then is cut with an ellipsis.
#include <gtkmm.h>

#include "runtime/MainLoop.h"

namespace downloadviews {

// The scale at which text of naturalWidth fits availableWidth, never below
// minimumScale and never above 1.
double shrinkScale(int naturalWidth, int availableWidth, double minimumScale);

class ShrinkingLabel : public Gtk::Label {
public:
  explicit ShrinkingLabel(double minimumScale = 0.72);

  double appliedScale() const { return scale; }

protected:
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void fit(int width);

  double minimumScale;
  double scale = 1;
  runtime::SourceHandle pendingFit;
};

} // namespace downloadviews
