#pragma once
// The sinks read-aloud plays through right now, so a removed sound device can
// be matched against them. Main thread only.
#include <gst/gst.h>

#include <vector>

namespace readaloud {

struct AudioOutputDevices {
  // Sound outputs add their sink while their pipeline exists.
  static void add(GstElement* sink);
  static void remove(GstElement* sink);
  static const std::vector<GstElement*>& sinks();

  // True when one of the sinks in use plays through the device: the device's
  // own element and the sink (or an element inside it) name the same device.
  // A sink that names no device matches nothing.
  static bool anyUses(GstDevice* device);
  static bool sinkUses(GstElement* sink, GstDevice* device);
};

} // namespace readaloud
