#include <gtest/gtest.h>

#include "runtime/SoundPipeline.h"

namespace {

GstElement* element(const char* factory) { return gst_element_factory_make(factory, nullptr); }

// A bin standing in for autoaudiosink after it fell back: its only child a fakesink.
GstElement* binAround(GstElement* child) {
  GstElement* bin = gst_bin_new(nullptr);
  gst_bin_add(GST_BIN(bin), child);
  return bin;
}

TEST(SoundPipelineTests, PlaceholderIsFoundOnlyWhereNobodyAskedForIt) {
  ASSERT_TRUE(runtime::sound::initialised());
  struct Case {
    const char* what;
    GstElement* sink;
    const char* chosen;
    bool placeholder;
  };
  const Case cases[] = {
      {"fallback inside a bin", binAround(element("fakesink")), "autoaudiosink", true},
      {"fakesink chosen on purpose", element("fakesink"), "fakesink", false},
      {"fakesink where another sink was chosen", element("fakesink"), "pulsesink", true},
      {"a bin without one", binAround(element("identity")), "autoaudiosink", false},
      {"no sink at all", nullptr, "autoaudiosink", false},
  };
  for (const Case& item : cases) {
    if (item.sink) gst_object_ref_sink(item.sink);
    EXPECT_EQ(runtime::sound::playsIntoPlaceholder(item.sink, item.chosen), item.placeholder) << item.what;
    if (item.sink) gst_object_unref(item.sink);
  }
}

TEST(SoundPipelineTests, SourcePipelineLinksOrFreesEverything) {
  ASSERT_TRUE(runtime::sound::initialised());
  auto made = runtime::sound::makeSourcePipeline("sound-test", element("fakesink"));
  ASSERT_TRUE(made);
  EXPECT_EQ(GST_ELEMENT_PARENT(made->source), made->pipeline);
  EXPECT_EQ(GST_ELEMENT_PARENT(made->sink), made->pipeline);
  EXPECT_EQ(gst_element_set_state(made->pipeline, GST_STATE_PAUSED), GST_STATE_CHANGE_ASYNC);
  gst_element_set_state(made->pipeline, GST_STATE_NULL);
  gst_object_unref(made->pipeline);

  EXPECT_FALSE(runtime::sound::makeSourcePipeline("no-sink", nullptr));
  // A "sink" without a sink pad cannot be linked; the sanitizer run checks nothing leaks.
  EXPECT_FALSE(runtime::sound::makeSourcePipeline("unlinkable", element("audiotestsrc")));
}

} // namespace
