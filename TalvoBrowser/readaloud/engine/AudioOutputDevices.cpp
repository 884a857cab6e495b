/*
 * Keeps the sinks in use and tells whether a device is one they play to by comparing device names.
 * A temporary element made from the device supplies the name, which is then looked for on the sink
 * and, if it is a bin, on the elements inside it. The list takes no references, so a sink has to
 * be removed before it is destroyed.
 */
#include "readaloud/engine/AudioOutputDevices.h"

#include <algorithm>
#include <array>
#include <string>

#include "runtime/GLibOwnership.h"

namespace readaloud {
namespace {

std::vector<GstElement*>& registry() {
  static std::vector<GstElement*> sinks;
  return sinks;
}

// Where sound servers and sound cards put the device an element plays to; a
// sink chosen automatically reports the one it opened as "current-device".
constexpr std::array deviceProperties{"device", "current-device", "target-object"};

std::string deviceOf(GstElement* element) {
  for (const char* property : deviceProperties) {
    GParamSpec* found = g_object_class_find_property(G_OBJECT_GET_CLASS(element), property);
    // The type is checked first because g_object_get writes a value of the property's own type
    // into the string's place.
    if (!found || found->value_type != G_TYPE_STRING || !(found->flags & G_PARAM_READABLE)) continue;
    runtime::GLibText value;
    g_object_get(element, property, value.out(), nullptr);
    if (!value.view().empty()) return value.str();
  }
  return {};
}

bool anyElementNames(GstElement* root, const std::string& device) {
  if (deviceOf(root) == device) return true;
  if (!GST_IS_BIN(root)) return false;
  bool found = false;
  GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(root));
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
    found = deviceOf(GST_ELEMENT(g_value_get_object(&item))) == device;
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(iterator);
  return found;
}

} // namespace

void AudioOutputDevices::add(GstElement* sink) {
  if (sink && std::ranges::find(registry(), sink) == registry().end()) registry().push_back(sink);
}

void AudioOutputDevices::remove(GstElement* sink) { std::erase(registry(), sink); }

const std::vector<GstElement*>& AudioOutputDevices::sinks() { return registry(); }

bool AudioOutputDevices::sinkUses(GstElement* sink, GstDevice* device) {
  if (!sink || !device) return false;
  GstElement* probe = gst_device_create_element(device, nullptr);
  if (!probe) return false;
  // A new element carries a floating reference; sinking it makes it ours, to be given back by the
  // unref below.
  gst_object_ref_sink(probe);
  const std::string named = deviceOf(probe);
  gst_object_unref(probe);
  // Without the check for an empty name, a device that names nothing would match a sink that names
  // nothing.
  return !named.empty() && anyElementNames(sink, named);
}

bool AudioOutputDevices::anyUses(GstDevice* device) {
  return std::ranges::any_of(registry(), [device](GstElement* sink) { return sinkUses(sink, device); });
}

} // namespace readaloud
