/*
 * Makes a GStreamer device that stands in for a sound output: the name is stored on the device
 * object, and createElement reads it back to set up a pulsesink.
 */
#include "FakeAudioDevice.h"

namespace readaloudtest {

namespace {
constexpr const char* deviceNameKey = "fake-device-name";

GstElement* createElement(GstDevice* device, const gchar* name) {
  GstElement* element = gst_element_factory_make("pulsesink", name);
  // The factory gives null where the pulsesink plugin isn't installed.
  if (element)
    g_object_set(element, "device", g_object_get_data(G_OBJECT(device), deviceNameKey), nullptr);
  return element;
}
} // namespace

G_DEFINE_TYPE(FakeAudioDevice, fake_audio_device, GST_TYPE_DEVICE)

static void fake_audio_device_class_init(FakeAudioDeviceClass* klass) {
  GST_DEVICE_CLASS(klass)->create_element = createElement;
}

static void fake_audio_device_init(FakeAudioDevice*) {}

GstDevice* makeFakeAudioDevice(const std::string& deviceName) {
  auto* device = GST_DEVICE(g_object_new(fake_audio_device_get_type(), "display-name", deviceName.c_str(),
                                         "device-class", "Audio/Sink", nullptr));
  // The device keeps its own copy, freed with it, so the caller's string may go.
  g_object_set_data_full(G_OBJECT(device), deviceNameKey, g_strdup(deviceName.c_str()), g_free);
  return GST_DEVICE(gst_object_ref_sink(device));
}

} // namespace readaloudtest
