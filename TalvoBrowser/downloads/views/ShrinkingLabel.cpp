/*
 * Fits a label's text to its width by scaling the font. Each allocation schedules a fit for idle
 * time, which measures the text and sets a scale attribute; the ellipsis takes over below the
 * minimum.
 */
#include "downloads/views/ShrinkingLabel.h"

#include <algorithm>
#include <cmath>

namespace downloadviews {

double shrinkScale(int naturalWidth, int availableWidth, double minimumScale) {
  // With a minimum of 0.72, 200 into 160 gives 0.8, and 200 into 100 stops at 0.72.
  if (naturalWidth <= 0 || availableWidth >= naturalWidth) return 1;
  return std::max(minimumScale, static_cast<double>(std::max(availableWidth, 0)) / naturalWidth);
}

ShrinkingLabel::ShrinkingLabel(double minimumScale_) : minimumScale(minimumScale_) {
  set_single_line_mode(true);
  set_ellipsize(Pango::EllipsizeMode::END);
  property_label().signal_changed().connect([this] { queue_allocate(); });
}

void ShrinkingLabel::size_allocate_vfunc(int width, int height, int baseline) {
  Gtk::Label::size_allocate_vfunc(width, height, baseline);
  // Changing the font size re-measures the label: do it after this allocation.
  pendingFit = runtime::runWhenIdle([this, width] { fit(width); });
}

void ShrinkingLabel::fit(int width) {
  // A fresh layout lacks the label's scale attribute, so this is the unscaled width.
  auto layout = create_pango_layout(get_text());
  int naturalWidth = 0, naturalHeight = 0;
  layout->get_pixel_size(naturalWidth, naturalHeight);
  const double next = shrinkScale(naturalWidth, width, minimumScale);
  // Stopping on tiny changes ends the cycle of attribute, allocation and fit.
  if (std::abs(next - scale) < 0.005) return;
  scale = next;
  Pango::AttrList attributes;
  if (scale < 1) {
    auto attribute = Pango::Attribute::create_attr_scale(scale);
    attributes.insert(attribute);
  }
  set_attributes(attributes);
}

} // namespace downloadviews
