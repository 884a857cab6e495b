#pragma once
// The sound of one emulator session. Each video frame's samples become one
// buffer in a GStreamer pipeline (appsrc, audioconvert, audioresample, the
// program's sound output). At most six frames' sound are outstanding; a later
// frame's sound is dropped rather than delaying what is heard. Main thread only.
//
// GStreamer reports no "played back" event: a buffer counts as played once the
// pipeline releases it after the sink rendered it, so playedBuffers is
// approximate (a synchronised sink renders a buffer when its sound is due, a
// device sink when it copies it into the device's ring buffer).
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "emulator/EmulatorFailure.h"
#include "runtime/LifetimeToken.h"

#include <glib.h>

typedef struct _GstElement GstElement;
typedef struct _GstMessage GstMessage;

namespace emulator {

class EmulatorAudioPlayer final {
public:
  static constexpr std::int64_t maximumQueuedBuffers = 6;
  // The highest rate sound hardware offers; anything above is a broken core.
  static constexpr int maximumSampleRate = 768'000;

  EmulatorAudioPlayer();
  ~EmulatorAudioPlayer();
  EmulatorAudioPlayer(const EmulatorAudioPlayer&) = delete;
  EmulatorAudioPlayer& operator=(const EmulatorAudioPlayer&) = delete;

  // True from a successful start until stop.
  bool isStarted() const { return sampleRate.has_value(); }
  // Builds the pipeline for this rate (Hz) and starts playing. Fails with
  // audioFailed for a rate no format can be made for (nothing changes then)
  // and when no sound output can be opened (the player is stopped then).
  std::expected<void, EmulatorFailure> start(int sampleRate);
  // Plays again after pause; nothing before start or after stop. A failure
  // keeps the format, so a later resume tries again.
  std::expected<void, EmulatorFailure> resume();
  // One frame's interleaved Int16 stereo; an odd last sample is ignored.
  void enqueue(std::span<const std::int16_t> samples);
  // Drops everything queued and halts the pipeline; the format stays.
  void pause();
  // pause, then closes the output and forgets the format.
  void stop();

  // Audio frames queued since creation; never reset.
  std::int64_t scheduledFrames() const { return scheduled; }
  // Buffers released after playing within their own generation; never reset.
  std::int64_t playedBuffers() const { return played; }
  // Buffers out in the current generation, 0...maximumQueuedBuffers.
  std::int64_t queuedBuffers() const { return queued; }
  // The pipeline, for tests and benchmarks that watch the sink; null until
  // the first start.
  GstElement* pipelineElement() const;

private:
  struct Pipeline;

  void countPlayed(std::uint64_t bufferGeneration);
  void handleBusMessage(GstMessage* message);
  // Sets the pipeline to playing; false when it refused, logged at `failureLevel`.
  bool play(GLogLevelFlags failureLevel);

  std::unique_ptr<Pipeline> pipeline;
  std::optional<int> sampleRate;
  bool playing = false;
  // A failed start was logged as a warning; later ones until a start succeeds are debug lines.
  bool failureLogged = false;
  std::int64_t queued = 0;
  // Separates buffers queued before a pause from those queued after it:
  // releases of flushed buffers belong to an older generation and count nothing.
  std::uint64_t generation = 0;
  std::int64_t scheduled = 0;
  std::int64_t played = 0;
  // Timestamps run on from `streamOrigin` by the frames queued since.
  std::uint64_t streamOrigin = 0;
  std::int64_t framesSinceOrigin = 0;
  runtime::LifetimeToken lifetime;
};

} // namespace emulator
