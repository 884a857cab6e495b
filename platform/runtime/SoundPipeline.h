#pragma once
// The one sound path of read-aloud and games: appsrc ! audioconvert !
// audioresample ! sink, with the checks both need around GStreamer.
#include <gst/gst.h>

#include <optional>
#include <string_view>

namespace runtime::sound {

// GStreamer starts with the first sound, not with every window; a failure is
// logged once and answered false from then on.
bool initialised();

struct SourcePipeline {
  GstElement* pipeline = nullptr; // owns the two below
  GstElement* source = nullptr;   // the appsrc
  GstElement* sink = nullptr;
};

// A new pipeline named `name` ending in `sink` (a floating element, taken
// either way). Nothing when an element is missing or the chain cannot link.
std::optional<SourcePipeline> makeSourcePipeline(const char* name, GstElement* sink);

// autoaudiosink plays into a fakesink of its own when no device or sound
// server answers: to callers that is a failure, not silent success. A sink
// chosen as "fakesink" on purpose (tests) plays as asked.
bool playsIntoPlaceholder(GstElement* sink, std::string_view chosenSinkName);

} // namespace runtime::sound
