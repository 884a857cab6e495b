/*
 * Builds the GStreamer chain that plays what is pushed into an appsrc, and tells whether a sink
 * ended up silent. GStreamer must be initialised before elements can be made, so initialised()
 * comes first. makeSourcePipeline() then returns plain pointers, and the caller has one reference
 * to release, the pipeline's.
 */
#include "runtime/SoundPipeline.h"

#include <glib.h>

#include "runtime/GLibOwnership.h"

namespace runtime::sound {
namespace {

constexpr std::string_view placeholderSink = "fakesink";

bool madeBy(GstElement* element, std::string_view factoryName) {
  GstElementFactory* factory = gst_element_get_factory(element);
  return factory && factoryName == GST_OBJECT_NAME(factory);
}

} // namespace

bool initialised() {
  static const bool ready = [] {
    GLibError error;
    if (gst_init_check(nullptr, nullptr, error.out())) return true;
    g_warning("GStreamer could not be initialised: %s", error ? error->message : "unknown error");
    return false;
  }();
  return ready;
}

std::optional<SourcePipeline> makeSourcePipeline(const char* name, GstElement* sink) {
  GstElement* source = gst_element_factory_make("appsrc", nullptr);
  GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
  GstElement* resample = gst_element_factory_make("audioresample", nullptr);
  if (!source || !convert || !resample || !sink) {
    // A new element has a floating reference: ref_sink makes it an owned one, so the unref can
    // free it. The caller's sink goes the same way; null ones are skipped.
    for (GstElement* element : {source, convert, resample, sink})
      if (element) gst_object_unref(gst_object_ref_sink(element));
    return std::nullopt;
  }
  GstElement* pipeline = gst_pipeline_new(name);
  gst_bin_add_many(GST_BIN(pipeline), source, convert, resample, sink, nullptr);
  if (!gst_element_link_many(source, convert, resample, sink, nullptr)) {
    // The bin took over all four elements, so releasing the pipeline releases them too.
    gst_object_unref(pipeline);
    return std::nullopt;
  }
  return SourcePipeline{.pipeline = pipeline, .source = source, .sink = sink};
}

bool playsIntoPlaceholder(GstElement* sink, std::string_view chosenSinkName) {
  if (!sink || chosenSinkName == placeholderSink) return false;
  if (madeBy(sink, placeholderSink)) return true;
  if (!GST_IS_BIN(sink)) return false;
  bool found = false;
  GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(sink));
  GValue item = G_VALUE_INIT;
  while (!found && gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
    found = madeBy(GST_ELEMENT(g_value_get_object(&item)), placeholderSink);
    // Drops the reference to this element, so the value can take the next one.
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(iterator);
  return found;
}

} // namespace runtime::sound
