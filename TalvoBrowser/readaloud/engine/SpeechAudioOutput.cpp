/*
 * Feeds mono 16-bit samples into a GStreamer pipeline and reports playback in samples counted
 * since the last reset. prepare() builds or reuses the pipeline and holds it paused, push() queues
 * timestamped buffers, and play() and hold() only switch its state. The Stream object is shared
 * with the pushing thread and survives rebuilds, so its holders never need a new one. Its
 * pushMutex orders pushes against flush, release and teardown. Once broken is set, play() refuses
 * and the next prepare() replaces the pipeline.
 */
#include "readaloud/engine/SpeechAudioOutput.h"

#include "readaloud/engine/AudioOutputDevices.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/GLibOwnership.h"
#include "runtime/SoundPipeline.h"

#include <gst/app/gstappsrc.h>

namespace readaloud {

SpeechAudioOutput::Stream::~Stream() {
  if (source) gst_object_unref(source);
}

SpeechAudioOutput::SpeechAudioOutput(Options options) : options(std::move(options)) {
  // The parameter hides the member of the same name and has been moved from, hence this->options.
  shared->bufferReachedSink = this->options.bufferReachedSink;
}

SpeechAudioOutput::~SpeechAudioOutput() { tearDown(); }

// The bus watch goes first because its callback holds a bare pointer to this object.
void SpeechAudioOutput::tearDown() {
  if (busWatch) g_source_remove(busWatch);
  busWatch = 0;
  if (pipeline) {
    {
      // Waits for a push in progress; later ones find no source and queue nothing.
      std::lock_guard lock(shared->pushMutex);
      if (shared->source) gst_object_unref(shared->source);
      shared->source = nullptr;
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
  }
  pipeline = nullptr;
  AudioOutputDevices::remove(sink);
  sink = nullptr;
  shared->pushed = 0;
  shared->arrivedEnd = 0;
}

bool SpeechAudioOutput::build(int sampleRate) {
  // The caps fix the rate, so a new rate needs a new pipeline, as does one that has failed.
  if (pipeline && !broken && shared->sampleRate == sampleRate) return true;
  tearDown();
  broken = false;
  if (!runtime::sound::initialised()) return false;
  sinkName = runtime::AudioSinkSetting::sinkName();
  GstElement* output = options.makeSink ? options.makeSink() : gst_element_factory_make(sinkName.c_str(), nullptr);
  if (!output) {
    g_warning("read-aloud sound output: no sink \"%s\"", sinkName.c_str());
    return false;
  }
  if (options.makeSink) sinkName = GST_OBJECT_NAME(output);
  auto parts = runtime::sound::makeSourcePipeline("talvo-read-aloud", output);
  if (!parts) {
    g_warning("read-aloud sound output: element missing or cannot link to sink \"%s\"", sinkName.c_str());
    return false;
  }
  GstElement* source = parts->source;
  GstCaps* caps = gst_caps_new_simple("audio/x-raw", "format", G_TYPE_STRING, "S16LE", "rate", G_TYPE_INT, sampleRate,
                                      "channels", G_TYPE_INT, 1, "layout", G_TYPE_STRING, "interleaved", nullptr);
  // A paragraph is synthesised much faster than it plays: the queue takes it all.
  g_object_set(source, "caps", caps, "format", GST_FORMAT_TIME, "max-bytes", static_cast<guint64>(0), "block", FALSE,
               nullptr);
  gst_caps_unref(caps);
  // The caller's choice wins over the setting; with neither, the sink keeps its own default.
  const auto syncToClock = options.syncToClock ? options.syncToClock : runtime::AudioSinkSetting::clockSync();
  if (syncToClock && g_object_class_find_property(G_OBJECT_GET_CLASS(output), "sync"))
    g_object_set(output, "sync", *syncToClock ? TRUE : FALSE, nullptr);
  // Read back from the sink, since playedSamples() depends on what it really does; a sink without
  // the property counts as synced.
  clockSync = true;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(output), "sync")) {
    gboolean sync = TRUE;
    g_object_get(output, "sync", &sync, nullptr);
    clockSync = sync;
  }

  pipeline = parts->pipeline;
  sink = output;
  AudioOutputDevices::add(sink);
  shared->sampleRate = sampleRate;
  // A reference of its own, because the Stream may outlive the pipeline.
  shared->source = GST_ELEMENT(gst_object_ref(source));

  if (GstPad* pad = gst_element_get_static_pad(output, "sink")) {
    // The probe runs on the streaming thread, so it holds the Stream weakly and locks it for each
    // buffer; GStreamer deletes this heap copy along with the probe.
    auto* probeShared = new std::weak_ptr<Stream>(shared);
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo* info, gpointer data) -> GstPadProbeReturn {
          auto alive = static_cast<std::weak_ptr<Stream>*>(data)->lock();
          GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
          if (!alive || !buffer || !GST_BUFFER_PTS_IS_VALID(buffer) || alive->sampleRate <= 0) return GST_PAD_PROBE_OK;
          const GstClockTime end =
              GST_BUFFER_PTS(buffer) + (GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0);
          // Rounding to nearest undoes the truncation in push(): at 22050 Hz sample 1 is stamped
          // 45351 ns, which is 0.99999 samples and becomes 1 again.
          const auto samples =
              static_cast<std::int64_t>(gst_util_uint64_scale_round(end, alive->sampleRate, GST_SECOND));
          // Raises arrivedEnd but never lowers it; a failed exchange reloads seen and the
          // comparison runs again.
          std::int64_t seen = alive->arrivedEnd.load();
          while (samples > seen && !alive->arrivedEnd.compare_exchange_weak(seen, samples)) {}
          if (alive->bufferReachedSink) alive->bufferReachedSink();
          return GST_PAD_PROBE_OK;
        },
        probeShared, [](gpointer data) { delete static_cast<std::weak_ptr<Stream>*>(data); });
    gst_object_unref(pad);
  }

  GstBus* bus = gst_element_get_bus(pipeline);
  busWatch = gst_bus_add_watch(bus, &SpeechAudioOutput::onBusMessage, this);
  gst_object_unref(bus);
  return true;
}

gboolean SpeechAudioOutput::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
  auto* self = static_cast<SpeechAudioOutput*>(data);
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    runtime::GLibError error;
    runtime::GLibText debug;
    gst_message_parse_error(message, error.out(), debug.out());
    g_warning("read-aloud sound output failed: %s (%s)", error ? error->message : "?", debug ? debug.get() : "");
    // Set before the callback, so a play() made from it already returns false.
    self->broken = true;
    if (self->failed) self->failed();
  }
  return G_SOURCE_CONTINUE;
}

bool SpeechAudioOutput::usesSilentFallback() const {
  // autoaudiosink quietly plays into a fake sink when no device works; a
  // sink the caller made itself is taken as it is.
  return !options.makeSink && runtime::sound::playsIntoPlaceholder(sink, sinkName);
}

bool SpeechAudioOutput::prepare(int sampleRate) {
  if (!build(sampleRate)) return false;
  // The fallback check has to follow the state change, because autoaudiosink picks its real sink
  // on leaving NULL.
  if (gst_element_set_state(pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE || usesSilentFallback()) {
    g_warning("read-aloud sound output: sink \"%s\" cannot play", sinkName.c_str());
    broken = true;
    return false;
  }
  return true;
}

bool SpeechAudioOutput::play() {
  if (!pipeline || broken) return false;
  if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    broken = true;
    return false;
  }
  return true;
}

void SpeechAudioOutput::hold() {
  if (pipeline && !broken) gst_element_set_state(pipeline, GST_STATE_PAUSED);
}

// The lock spans the state change and the counter resets, so a push lands wholly before or after
// them. A caller that withdraws its wish first gets no stale samples: a waiting push then asks
// stillWanted and gives up. The state change waits for the streaming thread, so the probe and
// bufferReachedSink must not take pushMutex.
void SpeechAudioOutput::flush() {
  if (!pipeline) return;
  {
    std::lock_guard lock(shared->pushMutex);
    gst_element_set_state(pipeline, GST_STATE_READY);
    shared->pushed = 0;
    // Reset after the state change, when the probe can no longer raise it.
    shared->arrivedEnd = 0;
  }
}

// Keeps the pipeline, so prepare() at the same rate can reuse it.
void SpeechAudioOutput::release() {
  if (!pipeline) return;
  std::lock_guard lock(shared->pushMutex);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  shared->pushed = 0;
  shared->arrivedEnd = 0;
}

std::int64_t SpeechAudioOutput::arrivedSamples() const { return shared->arrivedEnd.load(); }

std::int64_t SpeechAudioOutput::playedSamples() const {
  if (!pipeline || shared->sampleRate <= 0) return 0;
  // Without clock sync buffers pass as fast as they come, so arrival stands in for playback.
  if (!clockSync) return arrivedSamples();
  gint64 position = 0;
  if (!gst_element_query_position(pipeline, GST_FORMAT_TIME, &position) || position < 0) return 0;
  return static_cast<std::int64_t>(
      gst_util_uint64_scale_round(static_cast<guint64>(position), shared->sampleRate, GST_SECOND));
}

std::optional<std::int64_t> SpeechAudioOutput::Stream::push(const std::int16_t* samples, int count,
                                                            const std::function<bool()>& stillWanted) {
  std::lock_guard lock(pushMutex);
  if (!stillWanted()) return std::nullopt;
  const std::int64_t first = pushed.load();
  if (!source || count <= 0 || sampleRate <= 0) return first;
  const gsize bytes = static_cast<gsize>(count) * sizeof(std::int16_t);
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
  gst_buffer_fill(buffer, 0, samples, bytes);
  const auto rate = static_cast<guint64>(sampleRate);
  // The duration is the difference of two truncated times, so buffers meet without gaps. At 22050
  // Hz, 882 samples from position 22050 start at 1 s and last 40 ms.
  GST_BUFFER_PTS(buffer) = gst_util_uint64_scale(static_cast<guint64>(first), GST_SECOND, rate);
  GST_BUFFER_DURATION(buffer) =
      gst_util_uint64_scale(static_cast<guint64>(first + count), GST_SECOND, rate) - GST_BUFFER_PTS(buffer);
  // Takes over the buffer, so there is no unref here.
  gst_app_src_push_buffer(GST_APP_SRC(source), buffer);
  pushed = first + count;
  return first;
}

} // namespace readaloud
