#pragma once
// The sound path of read-aloud: appsrc ! audioconvert ! audioresample ! sink,
// the sink named by the sound-output setting. Samples are pushed from the
// synthesis thread with timestamps counted from the last flush; the main
// thread starts, holds and flushes the stream and reads how far it has played.
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace readaloud {

class SpeechAudioOutput {
public:
  struct Options {
    // Makes the sink element; by default the element the sound-output setting names.
    std::function<GstElement*()> makeSink;
    // Sets the sink's clock sync when given (fakesink plays in real time with it on); else the
    // sound-output setting's, if any.
    std::optional<bool> syncToClock;
    // Streaming thread: a buffer reached the sink (benchmarks time this).
    std::function<void()> bufferReachedSink;
  };

  explicit SpeechAudioOutput(Options options);
  ~SpeechAudioOutput();
  SpeechAudioOutput(const SpeechAudioOutput&) = delete;
  SpeechAudioOutput& operator=(const SpeechAudioOutput&) = delete;

  // Main thread. Builds the pipeline when needed and holds it paused, ready
  // for samples; false when the sound output cannot start.
  bool prepare(int sampleRate);
  // Plays what is queued; false when the output refused.
  bool play();
  // Holds the stream where it is.
  void hold();
  // Drops everything queued; timestamps start again at 0.
  void flush();
  // Lets go of the device.
  void release();
  // Samples played so far on the current stream (for a sink without clock
  // sync: the samples that reached it).
  std::int64_t playedSamples() const;
  // Samples that reached the sink.
  std::int64_t arrivedSamples() const;
  int sampleRate() const { return shared->sampleRate; }

  // The end of the stream where samples go in; it may outlive the output.
  class Stream {
  public:
    // Any thread: appends samples at the end of the stream, unless stillWanted
    // (asked under the lock that flush takes) says no. Returns the stream
    // position of the first one.
    std::optional<std::int64_t> push(const std::int16_t* samples, int count, const std::function<bool()>& stillWanted);
    std::int64_t queuedSamples() const { return pushed.load(); }
    ~Stream();

  private:
    friend class SpeechAudioOutput;
    std::mutex pushMutex;
    GstElement* source = nullptr; // owned reference
    int sampleRate = 0;
    std::atomic<std::int64_t> pushed{0};
    std::atomic<std::int64_t> arrivedEnd{0}; // in samples
    std::function<void()> bufferReachedSink;
  };
  std::shared_ptr<Stream> stream() const { return shared; }

  // Main thread: an error of the pipeline (device lost, sink failed).
  std::function<void()> failed;

private:
  bool build(int sampleRate);
  void tearDown();
  static gboolean onBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  bool usesSilentFallback() const;

  Options options;
  std::shared_ptr<Stream> shared = std::make_shared<Stream>();
  GstElement* pipeline = nullptr;
  GstElement* sink = nullptr; // borrowed from the pipeline
  std::string sinkName;
  guint busWatch = 0;
  bool clockSync = true;
  bool broken = false;
};

} // namespace readaloud
