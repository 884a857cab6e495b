#pragma once
// The gamepads libmanette sees, kept as snapshots in the order they
// connected. A thin adapter: it only records what the devices report.
#include <glib.h>

#include <memory>

#include "gameplayer/EmulatorGamepad.h"
#include "runtime/GLibOwnership.h"

typedef struct _ManetteMonitor ManetteMonitor;
typedef struct _ManetteDevice ManetteDevice;
typedef union _ManetteEvent ManetteEvent;

namespace gameplayer {

class ManetteGamepadSource {
public:
  ManetteGamepadSource();
  ~ManetteGamepadSource();
  ManetteGamepadSource(const ManetteGamepadSource&) = delete;
  ManetteGamepadSource& operator=(const ManetteGamepadSource&) = delete;

  const GamepadList& pads() const { return list; }

  // Applies one device report to a snapshot (also for tests with recorded codes).
  static void applyButton(GamepadSnapshot& pad, unsigned code, bool pressed);
  static void applyAxis(GamepadSnapshot& pad, unsigned axis, double value);
  static void applyHat(GamepadSnapshot& pad, unsigned axis, int value);

private:
  struct Device;
  void connect(ManetteDevice* device);
  void disconnect(ManetteDevice* device);
  GamepadSnapshot* find(ManetteDevice* device);
  static void deviceConnected(ManetteMonitor*, ManetteDevice* device, gpointer self);
  static void deviceDisconnected(ManetteMonitor*, ManetteDevice* device, gpointer self);
  static void buttonPressed(ManetteDevice* device, ManetteEvent* event, gpointer self);
  static void buttonReleased(ManetteDevice* device, ManetteEvent* event, gpointer self);
  static void axisMoved(ManetteDevice* device, ManetteEvent* event, gpointer self);
  static void hatMoved(ManetteDevice* device, ManetteEvent* event, gpointer self);

  runtime::GObjectRef<ManetteMonitor> monitor;
  std::vector<std::unique_ptr<Device>> devices; // parallel to list
  GamepadList list;
  unsigned nextID = 0;
};

} // namespace gameplayer
