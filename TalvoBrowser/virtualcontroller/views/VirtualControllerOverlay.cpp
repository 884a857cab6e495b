/*
 * Hosts the controller's content as a single child and decides its size, its quarter turn and
 * whether it takes clicks. Configurations run from the model through refresh(), configure() and
 * applyConfiguration() to the content; events run back through onEvent_ to the model's handle().
 * Each allocation applies the configuration again, because the turn depends on the size. onEvent_
 * also marks the overlay as active: while it is empty, nothing is applied to the content.
 */
#include "virtualcontroller/views/VirtualControllerOverlay.h"

#include <cmath>

#include "virtualcontroller/views/VirtualControllerOpacitySheet.h"
#include "virtualcontroller/views/VirtualControllerOverlayStyle.h"

namespace {

constexpr double noTargetOpacity = 0.01;

} // namespace

VirtualControllerOverlay::VirtualControllerOverlay(std::function<std::string()> newID)
    : Glib::ObjectBase("VirtualControllerOverlay"),
      content_(std::make_unique<VirtualControllerOverlayView>(std::move(newID))) {
  set_name("virtualController.host");
  virtualcontrollerstyle::install();
  content_->set_parent(*this);
  set_visible(false);
  // Targeting depends on the widget's opacity as well as on the configuration, so a fade has to
  // update it too.
  property_opacity().signal_changed().connect([this] { syncTargeting(); });
}

VirtualControllerOverlay::~VirtualControllerOverlay() {
  // Held input is released first, while the content and the callback still exist. A child attached
  // with set_parent() must be unparented by hand before its parent goes away.
  dismantle();
  modelConnection.reset();
  opacityConnection.reset();
  opacityPresenter.reset();
  content_->unparent();
}

void VirtualControllerOverlay::dismantle() {
  if (!onEvent_) return;
  // Release before the callbacks are cleared, or the releases would reach nobody and a held input
  // would stay pressed. A second call returns above, so the destructor may follow an earlier
  // dismantle().
  content_->releaseAll("overlay-dismantled");
  onEvent_ = nullptr;
  content_->setOnEvent(nullptr);
}

void VirtualControllerOverlay::configure(const VirtualControllerOverlayConfiguration& configuration,
                                         EventCallback onEvent) {
  onEvent_ = std::move(onEvent);
  // refresh() builds a new callback each time, so the callback is replaced even when the
  // configuration is equal; layout and held input are left alone.
  if (configuration_ == configuration) {
    content_->setOnEvent(onEvent_);
    return;
  }
  configuration_ = configuration;
  set_visible(configuration.isVisible);
  syncTargeting();
  applyConfiguration();
  // The new configuration can change the turn while the size stays the same, so an allocation is
  // requested explicitly.
  queue_allocate();
}

void VirtualControllerOverlay::applyConfiguration() {
  if (!onEvent_) return;
  // Only the copy gets the landscape orientation; configuration_ stays as given, so that
  // configure() compares like with like.
  auto handed = configuration_;
  if (overlaygeometry::shouldRotateControls(configuration_, get_width(), get_height()))
    handed.orientation = VirtualControllerOverlayOrientation::landscape;
  content_->apply(handed, onEvent_);
}

void VirtualControllerOverlay::syncTargeting() {
  // A hidden or nearly transparent controller takes no clicks at all.
  set_can_target(configuration_.isVisible && get_opacity() > noTargetOpacity);
}

// GTK asks the children before the widget itself, so controls are still found, while a point that
// misses them falls through the host.
bool VirtualControllerOverlay::contains_vfunc(double, double) const { return false; }

Gtk::SizeRequestMode VirtualControllerOverlay::get_request_mode_vfunc() const {
  return Gtk::SizeRequestMode::CONSTANT_SIZE;
}

// Asks for no room, so the controller never enlarges the window it lies over; its real size comes
// from the allocation.
void VirtualControllerOverlay::measure_vfunc(Gtk::Orientation, int, int& minimum, int& natural, int& minimum_baseline,
                                             int& natural_baseline) const {
  minimum = natural = 0;
  minimum_baseline = natural_baseline = -1;
}

void VirtualControllerOverlay::size_allocate_vfunc(int width, int height, int baseline) {
  const bool turned = overlaygeometry::shouldRotateControls(configuration_, width, height);
  const VirtualControllerRect geometry{0, 0, static_cast<double>(width), static_cast<double>(height)};
  // A press belongs to the old positions, so it is released before the content is laid out anew. A
  // size with an empty side is recorded but releases nothing.
  if (geometry != lastGeometry || turned != rotatesControls_) {
    content_->setInHostLayout(true);
    if (width > 0 && height > 0) content_->releaseAll("geometry-changed");
    content_->setInHostLayout(false);
    lastGeometry = geometry;
    rotatesControls_ = turned;
  }
  // A desktop window has no safe area; the content takes its insets from the host all the same.
  const VirtualControllerInsets insets{};
  content_->setViewportInsets(turned ? overlaygeometry::turnedInsets(insets) : insets);
  applyConfiguration();
  int minimum = 0, natural = 0, ignored = 0;
  // GTK expects a widget to be measured before it is allocated; the results aren't used.
  content_->measure(Gtk::Orientation::HORIZONTAL, -1, minimum, natural, ignored, ignored);
  const int contentWidth = turned ? height : width;
  const int contentHeight = turned ? width : height;
  GskTransform* transform = nullptr;
  if (turned) {
    // Transforms apply from the last to the first: centre the content on the origin, turn it
    // clockwise, move it to the host's middle. In a 400 × 800 host the content is 800 × 400, and
    // its top-left corner goes from (-400, -200) to (200, -400) and ends at (400, 0), the host's
    // top right.
    graphene_point_t middle{width / 2.0f, height / 2.0f};
    graphene_point_t back{-contentWidth / 2.0f, -contentHeight / 2.0f};
    transform = gsk_transform_translate(transform, &middle);
    transform = gsk_transform_rotate(transform, 90);
    transform = gsk_transform_translate(transform, &back);
  }
  // The allocation takes the transform over.
  gtk_widget_allocate(GTK_WIDGET(content_->gobj()), contentWidth, contentHeight, baseline, transform);
}

void VirtualControllerOverlay::bind(VirtualControllerSessionModel& bound, VirtualControllerOverlayInputs given) {
  model = &bound;
  inputs = std::move(given);
  modelConnection = model->signalChanged().connect([this] { refresh(); });
  if (inputs.presentsOpacitySheet) {
    // The window is looked up when the sheet opens, since the overlay may not be in one yet when
    // it is bound.
    opacityPresenter = std::make_unique<VirtualControllerOpacitySheetPresenter>(
        *model, [this]() -> Gtk::Window* { return dynamic_cast<Gtk::Window*>(get_root()); });
  }
  refresh();
}

void VirtualControllerOverlay::refresh() {
  if (!model) return;
  auto configuration = model->configuration();
  if (inputs.adjustConfiguration) configuration = inputs.adjustConfiguration(std::move(configuration));
  configure(configuration, [model = model](const VirtualControllerOverlayEvent& event) { model->handle(event); });
}

std::unique_ptr<VirtualControllerOverlay> makeVirtualControllerOverlay(VirtualControllerSessionModel& model,
                                                                       VirtualControllerOverlayInputs inputs) {
  // newID is copied here, before the next line moves the inputs away.
  auto overlay = std::make_unique<VirtualControllerOverlay>(inputs.newID);
  overlay->bind(model, std::move(inputs));
  return overlay;
}
