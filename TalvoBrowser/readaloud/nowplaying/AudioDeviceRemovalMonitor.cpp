/*
 * Listens on the bus of a GStreamer device monitor filtered to audio sinks and passes each removed
 * device to a callback. The factory starts the monitor first; the object then owns it and adds the
 * bus watch, and the destructor undoes both.
 */
#include "readaloud/nowplaying/AudioDeviceRemovalMonitor.h"

#include "runtime/SoundPipeline.h"

namespace readaloud {

std::unique_ptr<AudioDeviceRemovalMonitor> AudioDeviceRemovalMonitor::start(Removed removed) {
  if (!runtime::sound::initialised()) return nullptr;
  GstDeviceMonitor* monitor = gst_device_monitor_new();
  gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
  if (!gst_device_monitor_start(monitor)) {
    g_message("sound devices cannot be watched: no device provider started");
    gst_object_unref(monitor);
    return nullptr;
  }
  return std::unique_ptr<AudioDeviceRemovalMonitor>(new AudioDeviceRemovalMonitor(monitor, std::move(removed)));
}

AudioDeviceRemovalMonitor::AudioDeviceRemovalMonitor(GstDeviceMonitor* monitor, Removed removed)
    : monitor(monitor), removed(std::move(removed)) {
  GstBus* bus = gst_device_monitor_get_bus(monitor);
  busWatch = gst_bus_add_watch(bus, &AudioDeviceRemovalMonitor::onBusMessage, this);
  gst_object_unref(bus);
}

AudioDeviceRemovalMonitor::~AudioDeviceRemovalMonitor() {
  // The watch holds a bare pointer to this object, so it goes first.
  if (busWatch) g_source_remove(busWatch);
  gst_device_monitor_stop(monitor);
  gst_object_unref(monitor);
}

gboolean AudioDeviceRemovalMonitor::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_DEVICE_REMOVED) return G_SOURCE_CONTINUE;
  GstDevice* device = nullptr;
  gst_message_parse_device_removed(message, &device);
  if (device) {
    // Parsing gave us a reference of our own, dropped below; a callback that keeps the device must
    // take another.
    static_cast<AudioDeviceRemovalMonitor*>(data)->removed(device);
    gst_object_unref(device);
  }
  return G_SOURCE_CONTINUE;
}

} // namespace readaloud
