#pragma once
// Watches the sound sinks the system offers and reports each one that goes
// away (a headset unplugged, a Bluetooth speaker out of reach). Linux has no
// audio-session events; this stands for "the output in use disappeared".
#include <gst/gst.h>

#include <functional>
#include <memory>

namespace readaloud {

class AudioDeviceRemovalMonitor {
public:
  using Removed = std::function<void(GstDevice*)>;

  // Nothing when GStreamer has no device provider that starts (no sound
  // server, no sound card): removals cannot be seen then.
  static std::unique_ptr<AudioDeviceRemovalMonitor> start(Removed removed);
  ~AudioDeviceRemovalMonitor();
  AudioDeviceRemovalMonitor(const AudioDeviceRemovalMonitor&) = delete;
  AudioDeviceRemovalMonitor& operator=(const AudioDeviceRemovalMonitor&) = delete;

private:
  AudioDeviceRemovalMonitor(GstDeviceMonitor* monitor, Removed removed);
  static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer data);

  GstDeviceMonitor* monitor = nullptr;
  Removed removed;
  guint busWatch = 0;
};

} // namespace readaloud
