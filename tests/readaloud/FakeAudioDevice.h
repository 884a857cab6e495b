#pragma once
// A sound device as a device provider would announce it: its element is a
// pulsesink naming the device, which is all the removal check reads.
#include <gst/gst.h>

#include <string>

namespace readaloudtest {

struct FakeAudioDevice {
  GstDevice parent;
};
struct FakeAudioDeviceClass {
  GstDeviceClass parent_class;
};

GType fake_audio_device_get_type();

// A new device (full reference) whose element plays to `deviceName`.
GstDevice* makeFakeAudioDevice(const std::string& deviceName);

} // namespace readaloudtest
