#pragma once
// The on-screen controller as the embedding screen places it: a transparent
// host over the page or the game picture that holds the overlay's content,
// turns it by a quarter turn when landscape controls are wanted in a portrait
// window, lets every point that misses a control through to what lies beneath,
// and releases held input when its size, turn or window changes. Bound to a
// session model, it follows the model's configuration, hands every event to
// the model and presents the opacity sheet while the model asks for it.
#include <gtkmm.h>

#include <functional>
#include <memory>

#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"
#include "virtualcontroller/views/VirtualControllerOverlayView.h"

class VirtualControllerOpacitySheetPresenter;

struct VirtualControllerOverlayInputs {
  // Changes the configuration before it is drawn (the game player's paused status); none keeps it.
  std::function<VirtualControllerOverlayConfiguration(VirtualControllerOverlayConfiguration)> adjustConfiguration = {};
  // The overlay presents the opacity sheet over its window while the model asks for it.
  bool presentsOpacitySheet = true;
  // Makes source ids' fresh parts; random UUIDs when empty.
  std::function<std::string()> newID = {};
};

class VirtualControllerOverlay : public Gtk::Widget {
public:
  using EventCallback = VirtualControllerOverlayView::EventCallback;

  explicit VirtualControllerOverlay(std::function<std::string()> newID = {});
  ~VirtualControllerOverlay() override;

  // Takes a whole configuration; an equal one changes nothing.
  void configure(const VirtualControllerOverlayConfiguration& configuration, EventCallback onEvent);
  // Releases what is held with "overlay-dismantled" and stops reporting.
  void dismantle();
  // Bound overlays: reads the model's configuration again (after an adjustment's inputs changed).
  void refresh();

  const VirtualControllerOverlayConfiguration& configuration() const { return configuration_; }
  VirtualControllerOverlayView& content() { return *content_; }
  bool rotatesControls() const { return rotatesControls_; }
  VirtualControllerOpacitySheetPresenter* opacitySheet() const { return opacityPresenter.get(); }

  // Follows the model; used by makeVirtualControllerOverlay.
  void bind(VirtualControllerSessionModel& model, VirtualControllerOverlayInputs inputs);

protected:
  bool contains_vfunc(double x, double y) const override;
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void measure_vfunc(Gtk::Orientation orientation, int for_size, int& minimum, int& natural, int& minimum_baseline,
                     int& natural_baseline) const override;
  void size_allocate_vfunc(int width, int height, int baseline) override;

private:
  void applyConfiguration();
  void syncTargeting();

  std::unique_ptr<VirtualControllerOverlayView> content_;
  EventCallback onEvent_;
  VirtualControllerOverlayConfiguration configuration_;
  VirtualControllerRect lastGeometry;
  bool rotatesControls_ = false;
  VirtualControllerSessionModel* model = nullptr;
  VirtualControllerOverlayInputs inputs;
  runtime::ScopedConnection modelConnection;
  runtime::ScopedConnection opacityConnection;
  std::unique_ptr<VirtualControllerOpacitySheetPresenter> opacityPresenter;
};

// The overlay for a session model: it follows the model's configuration and
// hands every event to model.handle(). The model must outlive it.
std::unique_ptr<VirtualControllerOverlay> makeVirtualControllerOverlay(VirtualControllerSessionModel& model,
                                                                       VirtualControllerOverlayInputs inputs = {});
