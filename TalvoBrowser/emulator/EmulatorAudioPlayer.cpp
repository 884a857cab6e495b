#include "emulator/EmulatorAudioPlayer.h"

#include "emulator/EmulatorFrameTiming.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"
#include "runtime/SoundPipeline.h"

#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace emulator {
namespace {

constexpr int channelCount = 2;
constexpr float sampleScale = 1.0f / 32768.0f;
// A stream that fell further behind the pipeline's clock than the frame loop
// makes up (the game stalled and the output ran dry) starts again at the
// clock's time: its sound would otherwise land in the past and be skipped for
// good. Within it, the frames that make up the stall bring the stream back on time.
constexpr auto lateStreamRestart = GstClockTime(EmulatorFrameTiming::maximumCatchUp * GST_SECOND);
constexpr const char* floatFormat = G_BYTE_ORDER == G_LITTLE_ENDIAN ? "F32LE" : "F32BE";

// One frame's sound while the pipeline holds it; its release is the report
// that the sink is done with it.
struct QueuedSound {
  std::unique_ptr<float[]> samples;
  std::function<void()> released;
};

void releaseSound(gpointer data) {
  // Any thread: hand the report to the main loop, where the player's token is checked.
  std::unique_ptr<QueuedSound> sound(static_cast<QueuedSound*>(data));
  runtime::postToMainLoop(std::move(sound->released));
}

void forEachElement(GstElement* root, const std::function<void(GstElement*)>& body) {
  body(root);
  if (!GST_IS_BIN(root)) return;
  GstIterator* iterator = gst_bin_iterate_recurse(GST_BIN(root));
  GValue item = G_VALUE_INIT;
  while (gst_iterator_next(iterator, &item) == GST_ITERATOR_OK) {
    body(GST_ELEMENT(g_value_get_object(&item)));
    g_value_reset(&item);
  }
  g_value_unset(&item);
  gst_iterator_free(iterator);
}

bool hasProperty(GstElement* element, const char* name) {
  return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// Every sink plays at the buffers' times and keeps no rendered buffer back,
// so releases follow playback. Runs once the sink has chosen its device.
void configureSinks(GstElement* sink) {
  forEachElement(sink, [](GstElement* element) {
    if (hasProperty(element, "sync")) g_object_set(element, "sync", TRUE, nullptr);
    if (hasProperty(element, "enable-last-sample")) g_object_set(element, "enable-last-sample", FALSE, nullptr);
  });
}

// The pipeline's running time once it plays; none while it is still on its way
// there, when its clock or base time may be those of an earlier run.
GstClockTime runningTime(GstElement* pipeline) {
  GstState current = GST_STATE_VOID_PENDING;
  GstState pending = GST_STATE_VOID_PENDING;
  if (gst_element_get_state(pipeline, &current, &pending, 0) != GST_STATE_CHANGE_SUCCESS ||
      current != GST_STATE_PLAYING || pending != GST_STATE_VOID_PENDING)
    return GST_CLOCK_TIME_NONE;
  return gst_element_get_current_running_time(pipeline);
}

void logPendingError(GstElement* pipeline, const char* step, GLogLevelFlags level) {
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  gst_object_unref(bus);
  if (!message) {
    g_log(G_LOG_DOMAIN, level, "emulator sound: %s failed", step);
    return;
  }
  runtime::GLibError error;
  runtime::GLibText details;
  gst_message_parse_error(message, error.out(), details.out());
  g_log(G_LOG_DOMAIN, level, "emulator sound: %s failed: %s (%s)", step, error->message, details ? details.get() : "");
  gst_message_unref(message);
}

} // namespace

struct EmulatorAudioPlayer::Pipeline {
  GstElement* pipeline = nullptr; // owns the elements below
  GstElement* source = nullptr;
  GstElement* sink = nullptr;
  std::string sinkName;
  guint busWatch = 0;

  Pipeline() = default;
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  ~Pipeline() {
    if (busWatch) g_source_remove(busWatch);
    if (!pipeline) return;
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }

  // Drops bus messages of an earlier run, so an old error cannot halt a new one.
  void drainBus() const {
    GstBus* bus = gst_element_get_bus(pipeline);
    while (GstMessage* message = gst_bus_pop(bus)) gst_message_unref(message);
    gst_object_unref(bus);
  }

  static std::unique_ptr<Pipeline> make(std::string sinkName) {
    auto parts =
        runtime::sound::makeSourcePipeline("emulator-sound", gst_element_factory_make(sinkName.c_str(), nullptr));
    if (!parts) return nullptr;
    auto made = std::make_unique<Pipeline>();
    made->sinkName = std::move(sinkName);
    made->pipeline = parts->pipeline;
    made->source = parts->source;
    made->sink = parts->sink;
    // The player bounds the queue itself (six frames), so appsrc keeps all it is given.
    g_object_set(made->source, "format", GST_FORMAT_TIME, "is-live", FALSE, "block", FALSE, "max-bytes", guint64(0),
                 nullptr);
    return made;
  }
};

EmulatorAudioPlayer::EmulatorAudioPlayer() = default;

EmulatorAudioPlayer::~EmulatorAudioPlayer() {
  // Releases of buffers the pipeline still holds must find the player gone.
  lifetime.end();
  pipeline.reset();
}

GstElement* EmulatorAudioPlayer::pipelineElement() const { return pipeline ? pipeline->pipeline : nullptr; }

std::expected<void, EmulatorFailure> EmulatorAudioPlayer::start(int rate) {
  if (rate < 1 || rate > maximumSampleRate || !runtime::sound::initialised())
    return std::unexpected(EmulatorFailure::audioFailed);
  if (isStarted()) pause();
  // Said once a player: a game without a sound output asks again every few seconds.
  const GLogLevelFlags failureLevel = std::exchange(failureLogged, true) ? G_LOG_LEVEL_DEBUG : G_LOG_LEVEL_WARNING;
  if (!pipeline) {
    const std::string sinkName = runtime::AudioSinkSetting::sinkName();
    pipeline = Pipeline::make(sinkName);
    if (!pipeline) {
      g_log(G_LOG_DOMAIN, failureLevel, "emulator sound: no pipeline with the sink \"%s\"", sinkName.c_str());
      return std::unexpected(EmulatorFailure::audioFailed);
    }
    GstBus* bus = gst_element_get_bus(pipeline->pipeline);
    pipeline->busWatch = gst_bus_add_watch(
        bus,
        [](GstBus*, GstMessage* message, gpointer player) -> gboolean {
          static_cast<EmulatorAudioPlayer*>(player)->handleBusMessage(message);
          return G_SOURCE_CONTINUE;
        },
        this);
    gst_object_unref(bus);
  }
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, floatFormat, "layout", G_TYPE_STRING,
                                      "interleaved", "rate", G_TYPE_INT, rate, "channels", G_TYPE_INT, channelCount,
                                      "channel-mask", GST_TYPE_BITMASK, guint64(0x3), nullptr);
  gst_app_src_set_caps(GST_APP_SRC(pipeline->source), caps);
  gst_caps_unref(caps);

  pipeline->drainBus();
  bool opened = gst_element_set_state(pipeline->pipeline, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE;
  if (!opened) logPendingError(pipeline->pipeline, "opening the sound output", failureLevel);
  if (opened && runtime::sound::playsIntoPlaceholder(pipeline->sink, pipeline->sinkName)) {
    g_log(G_LOG_DOMAIN, failureLevel, "emulator sound: no sound device or server answered");
    opened = false;
  }
  if (opened) configureSinks(pipeline->sink);
  sampleRate = rate;
  if (!opened || !play(failureLevel)) {
    // Stopped, with the graph taken apart: the next start builds it anew
    // from the sound-output setting of that moment.
    stop();
    pipeline.reset();
    return std::unexpected(EmulatorFailure::audioFailed);
  }
  failureLogged = false;
  return {};
}

bool EmulatorAudioPlayer::play(GLogLevelFlags failureLevel) {
  pipeline->drainBus();
  if (gst_element_set_state(pipeline->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    logPendingError(pipeline->pipeline, "starting the sound", failureLevel);
    gst_element_set_state(pipeline->pipeline, GST_STATE_READY);
    return false;
  }
  playing = true;
  return true;
}

std::expected<void, EmulatorFailure> EmulatorAudioPlayer::resume() {
  if (!isStarted() || playing) return {};
  if (!play(G_LOG_LEVEL_WARNING)) return std::unexpected(EmulatorFailure::audioFailed);
  return {};
}

void EmulatorAudioPlayer::enqueue(std::span<const std::int16_t> samples) {
  if (samples.empty() || queued >= maximumQueuedBuffers || !playing || !isStarted()) return;
  const std::size_t frames = samples.size() / channelCount;
  if (frames == 0) return;

  const std::size_t values = frames * channelCount;
  auto* sound =
      new QueuedSound{std::make_unique_for_overwrite<float[]>(values),
                      lifetime.guard([this, bufferGeneration = generation] { countPlayed(bufferGeneration); })};
  float* out = sound->samples.get();
  for (std::size_t i = 0; i < values; ++i) out[i] = float(samples[i]) * sampleScale;
  const gsize bytes = values * sizeof(float);
  GstBuffer* buffer = gst_buffer_new_wrapped_full(GstMemoryFlags(0), out, bytes, 0, bytes, sound, releaseSound);

  const GstClockTime now = runningTime(pipeline->pipeline);
  const GstClockTime due = streamOrigin + gst_util_uint64_scale_int(framesSinceOrigin, GST_SECOND, *sampleRate);
  if (GST_CLOCK_TIME_IS_VALID(now) && now > due + lateStreamRestart) {
    streamOrigin = now;
    framesSinceOrigin = 0;
    GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DISCONT);
  }
  const std::int64_t endFrame = framesSinceOrigin + std::int64_t(frames);
  const GstClockTime timestamp = streamOrigin + gst_util_uint64_scale_int(framesSinceOrigin, GST_SECOND, *sampleRate);
  GST_BUFFER_PTS(buffer) = timestamp;
  GST_BUFFER_DURATION(buffer) = streamOrigin + gst_util_uint64_scale_int(endFrame, GST_SECOND, *sampleRate) - timestamp;

  if (gst_app_src_push_buffer(GST_APP_SRC(pipeline->source), buffer) != GST_FLOW_OK) {
    // The pipeline is not running after all: its release (already posted)
    // belongs to the generation this pause ends.
    g_warning("emulator sound: the pipeline refused a buffer");
    pause();
    return;
  }
  framesSinceOrigin = endFrame;
  queued += 1;
  scheduled += std::int64_t(frames);
}

void EmulatorAudioPlayer::countPlayed(std::uint64_t bufferGeneration) {
  if (bufferGeneration != generation) return;
  queued = std::max<std::int64_t>(queued - 1, 0);
  played += 1;
}

void EmulatorAudioPlayer::pause() {
  generation += 1;
  queued = 0;
  playing = false;
  streamOrigin = 0;
  framesSinceOrigin = 0;
  // Ready drops everything queued or waiting in the sink, keeps the output
  // open, and starts the next run's clock at zero again.
  if (pipeline) gst_element_set_state(pipeline->pipeline, GST_STATE_READY);
}

void EmulatorAudioPlayer::stop() {
  pause();
  if (pipeline) gst_element_set_state(pipeline->pipeline, GST_STATE_NULL);
  sampleRate.reset();
}

void EmulatorAudioPlayer::handleBusMessage(GstMessage* message) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_WARNING) {
    runtime::GLibError warning;
    gst_message_parse_warning(message, warning.out(), nullptr);
    g_debug("emulator sound: %s", warning->message);
    return;
  }
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ERROR) return;
  runtime::GLibError error;
  gst_message_parse_error(message, error.out(), nullptr);
  g_warning("emulator sound stopped: %s", error->message);
  // Paused with the format kept: the session's next resume tries again.
  if (playing) pause();
}

} // namespace emulator
