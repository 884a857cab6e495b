/*
 * Turns libmanette's signals into a list of gamepad snapshots that callers read when they like.
 * The constructor subscribes to the monitor and then walks the devices it already holds; both
 * routes end in connect, which hooks the device's event signals and appends a snapshot. A later
 * button, axis or hat event finds that snapshot by device pointer and changes it in place. The
 * devices and list vectors share one index per gamepad, so adding or removing has to touch both.
 */
#include "gameplayer/ManetteGamepadSource.h"

#include <libmanette.h>
#include <linux/input-event-codes.h>

#include <string>

namespace gameplayer {

// Keeps a reference on the device next to its handler ids: the destructor body runs before the
// members go, so the device still exists while its handlers are disconnected.
struct ManetteGamepadSource::Device {
  runtime::GObjectRef<ManetteDevice> device;
  std::vector<gulong> handlers;
  ~Device() {
    for (gulong handler : handlers) g_signal_handler_disconnect(device.get(), handler);
  }
};

namespace {

// A trigger reported as an axis counts as pressed past the half-way mark.
constexpr double triggerAxisPressed = 0.5;

} // namespace

ManetteGamepadSource::ManetteGamepadSource() {
  monitor = runtime::GObjectRef<ManetteMonitor>::adopt(manette_monitor_new());
  g_signal_connect(monitor.get(), "device-connected", G_CALLBACK(deviceConnected), this);
  g_signal_connect(monitor.get(), "device-disconnected", G_CALLBACK(deviceDisconnected), this);
  // The signals report only later arrivals, so devices already present are fetched here. One that
  // came by both routes is added once, because connect skips a known device.
  ManetteMonitorIter* iterator = manette_monitor_iterate(monitor.get());
  ManetteDevice* device = nullptr;
  while (manette_monitor_iter_next(iterator, &device)) connect(device);
  manette_monitor_iter_free(iterator);
}

ManetteGamepadSource::~ManetteGamepadSource() {
  // The handlers carry a raw pointer to this object, so none may outlive it. Clearing the entries
  // disconnects those on the devices; the next line does the same for the monitor, which must
  // still be referenced then.
  devices.clear();
  g_signal_handlers_disconnect_by_data(monitor.get(), this);
}

void ManetteGamepadSource::connect(ManetteDevice* device) {
  if (find(device)) return;
  auto entry = std::make_unique<Device>();
  entry->device = runtime::GObjectRef<ManetteDevice>::retain(device);
  entry->handlers = {
      g_signal_connect(device, "button-press-event", G_CALLBACK(buttonPressed), this),
      g_signal_connect(device, "button-release-event", G_CALLBACK(buttonReleased), this),
      g_signal_connect(device, "absolute-axis-event", G_CALLBACK(axisMoved), this),
      g_signal_connect(device, "hat-axis-event", G_CALLBACK(hatMoved), this),
  };
  GamepadSnapshot pad;
  // Ids come from a counter that a disconnect does not lower: with pads 1 and 2 present,
  // unplugging 1 and plugging it in again gives it 3.
  pad.id = std::to_string(++nextID);
  // A device without the south face button is still listed, only with mapped off.
  pad.mapped = manette_device_has_input(device, EV_KEY, BTN_SOUTH);
  devices.push_back(std::move(entry));
  list.push_back(std::move(pad));
}

void ManetteGamepadSource::disconnect(ManetteDevice* device) {
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (devices[i]->device.get() != device) continue;
    // Erasing the same index from both vectors keeps the rest paired: taking out 0 of three moves
    // 1 and 2 to 0 and 1 in each.
    devices.erase(devices.begin() + std::ptrdiff_t(i));
    list.erase(list.begin() + std::ptrdiff_t(i));
    return;
  }
}

// The pointer leads into list, so it holds only until the next connect or disconnect; the handlers
// below use it at once and do not keep it.
GamepadSnapshot* ManetteGamepadSource::find(ManetteDevice* device) {
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i]->device.get() == device) return &list[i];
  return nullptr;
}

void ManetteGamepadSource::applyButton(GamepadSnapshot& pad, unsigned code, bool pressed) {
  using B = GamepadButton;
  switch (code) {
  case BTN_SOUTH: return pad.set(B::south, pressed);
  case BTN_EAST: return pad.set(B::east, pressed);
  case BTN_WEST: return pad.set(B::west, pressed);
  case BTN_NORTH: return pad.set(B::north, pressed);
  case BTN_TL: return pad.set(B::leftShoulder, pressed);
  case BTN_TR: return pad.set(B::rightShoulder, pressed);
  case BTN_TL2: return pad.set(B::leftTrigger, pressed);
  case BTN_TR2: return pad.set(B::rightTrigger, pressed);
  case BTN_START: return pad.set(B::start, pressed);
  case BTN_SELECT: return pad.set(B::select, pressed);
  case BTN_DPAD_UP: return pad.set(B::dpadUp, pressed);
  case BTN_DPAD_DOWN: return pad.set(B::dpadDown, pressed);
  case BTN_DPAD_LEFT: return pad.set(B::dpadLeft, pressed);
  case BTN_DPAD_RIGHT: return pad.set(B::dpadRight, pressed);
  default: return;
  }
}

void ManetteGamepadSource::applyAxis(GamepadSnapshot& pad, unsigned axis, double value) {
  switch (axis) {
  case ABS_X: pad.leftX = float(value); return;
  case ABS_Y: pad.leftY = float(value); return;
  // The comparison is strict: 0.5 is still released, 0.51 is pressed. BTN_TL2 and BTN_TR2 write
  // the same two trigger buttons, so the latest report decides.
  case ABS_Z: return pad.set(GamepadButton::leftTrigger, value > triggerAxisPressed);
  case ABS_RZ: return pad.set(GamepadButton::rightTrigger, value > triggerAxisPressed);
  default: return;
  }
}

// Both directions are written on each report, so a jump from -1 to 1 releases left while it
// presses right, and 0 releases both.
void ManetteGamepadSource::applyHat(GamepadSnapshot& pad, unsigned axis, int value) {
  if (axis == ABS_HAT0X) {
    pad.set(GamepadButton::dpadLeft, value < 0);
    pad.set(GamepadButton::dpadRight, value > 0);
  } else if (axis == ABS_HAT0Y) {
    pad.set(GamepadButton::dpadUp, value < 0);
    pad.set(GamepadButton::dpadDown, value > 0);
  }
}

void ManetteGamepadSource::deviceConnected(ManetteMonitor*, ManetteDevice* device, gpointer self) {
  static_cast<ManetteGamepadSource*>(self)->connect(device);
}

void ManetteGamepadSource::deviceDisconnected(ManetteMonitor*, ManetteDevice* device, gpointer self) {
  static_cast<ManetteGamepadSource*>(self)->disconnect(device);
}

void ManetteGamepadSource::buttonPressed(ManetteDevice* device, ManetteEvent* event, gpointer self) {
  guint16 button = 0;
  // Null for a device that is not in the list; its event is then dropped.
  auto* pad = static_cast<ManetteGamepadSource*>(self)->find(device);
  if (pad && manette_event_get_button(event, &button)) applyButton(*pad, button, true);
}

void ManetteGamepadSource::buttonReleased(ManetteDevice* device, ManetteEvent* event, gpointer self) {
  guint16 button = 0;
  auto* pad = static_cast<ManetteGamepadSource*>(self)->find(device);
  if (pad && manette_event_get_button(event, &button)) applyButton(*pad, button, false);
}

void ManetteGamepadSource::axisMoved(ManetteDevice* device, ManetteEvent* event, gpointer self) {
  guint16 axis = 0;
  double value = 0;
  auto* pad = static_cast<ManetteGamepadSource*>(self)->find(device);
  if (pad && manette_event_get_absolute(event, &axis, &value)) applyAxis(*pad, axis, value);
}

void ManetteGamepadSource::hatMoved(ManetteDevice* device, ManetteEvent* event, gpointer self) {
  guint16 axis = 0;
  gint8 value = 0;
  auto* pad = static_cast<ManetteGamepadSource*>(self)->find(device);
  if (pad && manette_event_get_hat(event, &axis, &value)) applyHat(*pad, axis, value);
}

} // namespace gameplayer
