// The emulator's sound through a real GStreamer pipeline. fakesink plays at
// the buffers' times (sync), so releases come at playback pace as with a device.
#include <gtest/gtest.h>

#include "RuntimeAwait.h"
#include "TestRoms.h"
#include "emulator/EmulatorAudioPlayer.h"
#include "runtime/AudioSinkSetting.h"
#include "support/MainLoopWait.h"
#include "support/NoSoundOutput.h"
#include "support/TempTalvoHome.h"

#include <gst/gst.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace emulator {
namespace {

using namespace std::chrono_literals;

// At this rate a full frame of 4,096 lasts about 85 ms, which sets the pace of the waits below.
constexpr int kRate = 48000;
constexpr std::size_t kFullFrameValues = 8192; // 4,096 frames, the most a core gives per video frame
// The same amount counted in frames: the 8,192 values are left and right in turn, two to a frame.
// The player's counters use frames.
constexpr std::int64_t kFullFrame = 4096;

using testsupport::ScopedEnvironment;

// What the pipeline's fakesink renders, gathered on its streaming thread.
class SinkTap {
public:
  // Takes the first sink in the pipeline, which exists only after a successful start. Build the
  // tap before the first enqueue, or buffers already rendered are missing from its record.
  explicit SinkTap(const EmulatorAudioPlayer& player) {
    GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(player.pipelineElement()));
    GValue item = G_VALUE_INIT;
    // Duplicating the object takes a reference of the tap's own, which stays valid after the value
    // is unset. The destructor gives it back.
    if (gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) sink = GST_ELEMENT(g_value_dup_object(&item));
    g_value_unset(&item);
    gst_iterator_free(sinks);
    if (!sink) return;
    // fakesink emits no handoff signal unless this is switched on.
    g_object_set(sink, "signal-handoffs", TRUE, nullptr);
    handler = g_signal_connect(sink, "handoff", G_CALLBACK(&SinkTap::onHandoff), this);
  }
  ~SinkTap() {
    if (!sink) return;
    g_signal_handler_disconnect(sink, handler);
    gst_object_unref(sink);
  }
  // The signal handler holds this object's address, and the destructor drops one reference, so a
  // copy would break both.
  SinkTap(const SinkTap&) = delete;
  SinkTap& operator=(const SinkTap&) = delete;

  bool found() const { return sink != nullptr; }
  // Returns a copy made under the lock, because the streaming thread may append, and so move the
  // storage, at any moment.
  std::vector<float> samples() const {
    std::lock_guard lock(mutex);
    return rendered;
  }
  std::size_t buffers() const {
    std::lock_guard lock(mutex);
    return renderedBuffers;
  }

private:
  // Called on the streaming thread for each rendered buffer. Samples and count change under one
  // lock, so a test that has seen the count rise also finds that buffer's samples. A buffer that
  // cannot be mapped is not counted.
  static void onHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
    auto* self = static_cast<SinkTap*>(data);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return;
    std::lock_guard lock(self->mutex);
    const auto* values = reinterpret_cast<const float*>(map.data);
    self->rendered.insert(self->rendered.end(), values, values + map.size / sizeof(float));
    self->renderedBuffers += 1;
    gst_buffer_unmap(buffer, &map);
  }

  GstElement* sink = nullptr;
  gulong handler = 0;
  // Mutable because the const readers have to lock it too.
  mutable std::mutex mutex;
  std::vector<float> rendered;
  std::size_t renderedBuffers = 0;
};

class EmulatorAudioPlayerTest : public ::testing::Test {
protected:
  // Set before any test body runs, so every player made in one finds the setting in place.
  EmulatorAudioPlayerTest() { environment.set(runtime::AudioSinkSetting::environmentVariable, "fakesink"); }

  ScopedEnvironment environment;
  // Written out with parentheses to get 8,192 values of 1000. Braces would make a vector of just
  // two values, 8192 and 1000.
  std::vector<std::int16_t> fullFrame = std::vector<std::int16_t>(kFullFrameValues, 1000);
};

TEST_F(EmulatorAudioPlayerTest, ConvertsSamplesToFloatInOnePass) {
  struct Case {
    std::int16_t sample;
    float expected;
  };
  // The divisor is 32768 for both signs, so -32768 gives exactly -1 while 32767 stays just under
  // 1.
  const Case cases[] = {
      {-32768, -1.0f}, {0, 0.0f}, {32767, 0.999969482421875f}, {1, 1.0f / 32768}, {-1, -1.0f / 32768}, {16384, 0.5f},
  };
  std::vector<std::int16_t> samples;
  std::vector<float> expected;
  for (const Case& c : cases) {
    // The second channel gets another value than the first, so swapped or mixed channels would
    // show. -32768 pairs with 16384, and 32767 with -16383.
    samples.insert(samples.end(), {c.sample, std::int16_t(-c.sample / 2)});
    // Dividing a 16-bit value by a power of two is exact in a float, so the vectors can be
    // compared for equality without a tolerance.
    expected.insert(expected.end(), {c.expected, float(std::int16_t(-c.sample / 2)) / 32768});
  }
  samples.push_back(12345); // an odd last sample is not half a frame: dropped

  EmulatorAudioPlayer player;
  ASSERT_TRUE(player.start(kRate));
  SinkTap tap(player);
  ASSERT_TRUE(tap.found());
  player.enqueue(samples);
  // Thirteen values went in: six frames and the odd one, which is not counted either.
  EXPECT_EQ(player.scheduledFrames(), std::int64_t(std::size(cases)));
  TALVO_WAIT_UNTIL(tap.buffers() == 1);
  EXPECT_EQ(tap.samples(), expected);

  // Seven values make three frames; a lone value makes none.
  player.enqueue(std::vector<std::int16_t>(7, 5));
  player.enqueue(std::vector<std::int16_t>{5});
  EXPECT_EQ(player.scheduledFrames(), std::int64_t(std::size(cases)) + 3);
  player.stop();
}

TEST_F(EmulatorAudioPlayerTest, KeepsAtMostSixBuffersOutAndCountsTheirRelease) {
  EmulatorAudioPlayer player;
  ASSERT_TRUE(player.start(kRate));
  SinkTap tap(player);
  // An empty frame must take up none of the six places.
  player.enqueue({});
  EXPECT_EQ(player.scheduledFrames(), 0);
  EXPECT_EQ(player.queuedBuffers(), 0);

  // No main-loop turn happens in between, so no release can be counted yet.
  for (int i = 0; i < 7; ++i) player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), 6 * kFullFrame) << "the seventh frame's sound is dropped";
  EXPECT_EQ(player.queuedBuffers(), 6);
  EXPECT_EQ(player.playedBuffers(), 0);

  // Releases are counted on the main loop, and this wait is the first time it runs.
  TALVO_WAIT_UNTIL(player.playedBuffers() >= 1);
  // A release moves one buffer from queued to played, so the two add up to the six accepted. No
  // main-loop turn lies between the two reads.
  EXPECT_EQ(player.queuedBuffers(), 6 - player.playedBuffers());
  // One place is free again, so this frame is accepted and brings the accepted total to seven.
  player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), 7 * kFullFrame);

  TALVO_WAIT_UNTIL(player.playedBuffers() == 7);
  EXPECT_EQ(player.queuedBuffers(), 0);
  // The sink has rendered seven buffers, not eight: the refused one was dropped for good, not kept
  // for later.
  EXPECT_EQ(tap.buffers(), 7u);
  player.stop();
}

TEST_F(EmulatorAudioPlayerTest, PauseFlushesAndFlushedBuffersCountNothing) {
  EmulatorAudioPlayer player;
  ASSERT_TRUE(player.start(kRate));
  for (int i = 0; i < 6; ++i) player.enqueue(fullFrame);
  player.pause();
  // The queue is empty at once, without waiting for the flushed buffers to come back.
  EXPECT_EQ(player.queuedBuffers(), 0);
  player.enqueue(fullFrame);
  // Scheduled frames are not taken back by the flush, so the count stays at six although those
  // frames will not be heard.
  EXPECT_EQ(player.scheduledFrames(), 6 * kFullFrame) << "nothing is queued while paused";
  // A second pause is allowed and changes nothing; a paused player still counts as started.
  player.pause();
  EXPECT_TRUE(player.isStarted());

  // The flushed buffers' releases arrive now, from an older generation.
  testsupport::spinFor(300ms);
  EXPECT_EQ(player.playedBuffers(), 0);
  EXPECT_EQ(player.queuedBuffers(), 0);

  ASSERT_TRUE(player.resume());
  ASSERT_TRUE(player.resume()) << "resuming a playing player does nothing";
  player.enqueue(fullFrame);
  player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), 8 * kFullFrame) << "counters run on across pause and resume";
  // Only the two buffers queued after the resume count as played, while eight were scheduled in
  // all.
  TALVO_WAIT_UNTIL(player.playedBuffers() == 2);
  EXPECT_EQ(player.queuedBuffers(), 0);
  player.stop();
}

TEST_F(EmulatorAudioPlayerTest, ResumeAndEnqueueDoNothingUnlessStarted) {
  EmulatorAudioPlayer player;
  // With nothing to resume this still reports success, but it starts nothing and builds no
  // pipeline.
  EXPECT_TRUE(player.resume());
  player.enqueue(fullFrame);
  player.pause();
  EXPECT_FALSE(player.isStarted());
  EXPECT_EQ(player.scheduledFrames(), 0);
  EXPECT_EQ(player.pipelineElement(), nullptr);

  ASSERT_TRUE(player.start(kRate));
  EXPECT_TRUE(player.isStarted());
  player.enqueue(fullFrame);
  player.stop();
  EXPECT_FALSE(player.isStarted());
  EXPECT_EQ(player.queuedBuffers(), 0);
  // After a stop, resume succeeds without starting again; only start does that. The frame enqueued
  // next is ignored, so the count stays at one.
  EXPECT_TRUE(player.resume());
  EXPECT_FALSE(player.isStarted());
  player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), kFullFrame);

  // Started again, at another rate, the same player plays again.
  ASSERT_TRUE(player.start(32768));
  player.enqueue(fullFrame);
  // The counter runs on across stop and start: one frame before the stop and one now.
  EXPECT_EQ(player.scheduledFrames(), 2 * kFullFrame);
  TALVO_WAIT_UNTIL(player.playedBuffers() == 1);
  player.stop();
}

TEST_F(EmulatorAudioPlayerTest, RefusesRatesNoFormatCanBeMadeForAndChangesNothing) {
  // Zero, negative values, both ends of int, and the first value above the allowed maximum.
  const int rates[] = {0, -1, -48000, INT_MIN, EmulatorAudioPlayer::maximumSampleRate + 1, INT_MAX};
  EmulatorAudioPlayer fresh;
  for (int rate : rates) {
    EXPECT_EQ(fresh.start(rate).error(), EmulatorFailure::audioFailed) << rate;
    EXPECT_FALSE(fresh.isStarted());
    // A refused first start leaves no pipeline behind.
    EXPECT_EQ(fresh.pipelineElement(), nullptr);
  }

  EmulatorAudioPlayer started;
  ASSERT_TRUE(started.start(kRate));
  // The rate has to be refused before the running pipeline is touched, or a bad call would silence
  // a player that works.
  for (int rate : rates) EXPECT_EQ(started.start(rate).error(), EmulatorFailure::audioFailed) << rate;
  EXPECT_TRUE(started.isStarted());
  started.enqueue(fullFrame);
  EXPECT_EQ(started.scheduledFrames(), kFullFrame) << "still playing at its old rate";
  started.stop();
}

TEST_F(EmulatorAudioPlayerTest, ReleasesAfterThePlayerIsGoneChangeNothing) {
  auto player = std::make_unique<EmulatorAudioPlayer>();
  ASSERT_TRUE(player->start(kRate));
  for (int i = 0; i < 6; ++i) player->enqueue(fullFrame);
  testsupport::spinFor(30ms); // let the first buffers reach the sink
  player.reset();             // never stopped: the pipeline still holds buffers
  // Releases still under way get their turn on the main loop here, with the player already
  // destroyed. There is nothing left to compare; the test passes if handling them does not touch
  // the dead object.
  testsupport::spinFor(200ms);
}

TEST_F(EmulatorAudioPlayerTest, AnErrorWhilePlayingPausesAndResumeTriesAgain) {
  // 4,096 frames at 8,000 a second last 0.512 s, so three take about a second and a half. The
  // queue is then still full when the error comes, and its emptying can be put down to the error.
  constexpr int slowRate = 8000; // each full frame lasts half a second
  EmulatorAudioPlayer player;
  ASSERT_TRUE(player.start(slowRate));
  for (int i = 0; i < 3; ++i) player.enqueue(fullFrame);
  ASSERT_EQ(player.queuedBuffers(), 3);

  GstElement* pipeline = player.pipelineElement();
  GError* error = g_error_new_literal(GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_WRITE, "the device went away");
  // Puts the error on the pipeline's bus as a failing sink would. Posting takes over the message,
  // which holds its own copy of the error, so the original is freed here.
  gst_element_post_message(pipeline, gst_message_new_error(GST_OBJECT(pipeline), error, "test"));
  g_error_free(error);
  TALVO_WAIT_UNTIL(player.queuedBuffers() == 0);
  // The first buffer may have counted as it started playing; the flushed rest never do.
  const std::int64_t playedBeforeError = player.playedBuffers();
  // Longer than one frame's 0.512 s, so a buffer that had escaped the flush would have been
  // counted by now.
  testsupport::spinFor(700ms);
  EXPECT_EQ(player.playedBuffers(), playedBeforeError);
  EXPECT_TRUE(player.isStarted()) << "the format is kept for the next resume";
  // Ignored, as after an ordinary pause: the count stays at the three frames from before the
  // error.
  player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), 3 * kFullFrame);

  ASSERT_TRUE(player.resume());
  player.enqueue(fullFrame);
  EXPECT_EQ(player.scheduledFrames(), 4 * kFullFrame);
  player.stop();
}

// With no sound server or device, start fails (the game then runs silently
// with a notice) and leaves the player stopped; it can start later.
TEST(EmulatorAudioOutputTest, FailsCleanlyWithoutASoundOutput) {
  for (const char* sink : {"autoaudiosink", "pulsesink", "no-such-sink"}) {
    SCOPED_TRACE(sink);
    testsupport::NoSoundOutput noOutput(sink);
    EmulatorAudioPlayer player;
    EXPECT_EQ(player.start(kRate).error(), EmulatorFailure::audioFailed);
    EXPECT_FALSE(player.isStarted());
    EXPECT_EQ(player.pipelineElement(), nullptr);
    // The failed start left the player as if never started, so resume has nothing to do and the
    // frame below is ignored.
    EXPECT_TRUE(player.resume());
    player.enqueue(std::vector<std::int16_t>(kFullFrameValues, 1));
    EXPECT_EQ(player.scheduledFrames(), 0);

    // The same player object is used again, so nothing of the failed attempt may stand in the way
    // of the next start.
    noOutput.provide();
    ASSERT_TRUE(player.start(kRate)) << "a later start builds the pipeline anew";
    player.stop();
  }
}

// A generated NES game that plays a tone: its samples reach the sink as sound.
TEST(EmulatorAudioGameTest, AToneRomIsHeardAtTheSink) {
  testsupport::TempTalvoHome home;
  ScopedEnvironment environment;
  environment.set(runtime::AudioSinkSetting::environmentVariable, "fakesink");
  auto engine = EmulatorRuntime::create();
  const auto info = open(*engine, EmulatorSystem::nes, testroms::nesRom({.tone = true}));
  ASSERT_TRUE(info) << toRaw(info.error());
  EmulatorAudioPlayer player;
  // The player runs at the rate the opened game reports, not at a fixed one.
  ASSERT_TRUE(player.start(info->sampleRate));
  SinkTap tap(player);

  std::size_t nonZeroSamples = 0;
  std::int64_t previous = 0;
  for (int i = 0; i < 20; ++i) {
    const auto played = frame(*engine);
    ASSERT_TRUE(played);
    // The comparison adds 1 for each sample that is not silent.
    for (std::int16_t sample : played->samples) nonZeroSamples += sample != 0;
    player.enqueue(played->samples);
    // Waits for a free place before the next frame. Without it the seventh frame could be dropped,
    // and neither the growing count nor the twenty played buffers would hold.
    TALVO_WAIT_UNTIL(player.queuedBuffers() < EmulatorAudioPlayer::maximumQueuedBuffers);
    EXPECT_GT(player.scheduledFrames(), previous) << "frame " << i;
    previous = player.scheduledFrames();
  }
  EXPECT_GT(nonZeroSamples, 0u);
  // Each of the twenty video frames became one buffer.
  TALVO_WAIT_UNTIL(player.playedBuffers() == 20);
  const auto rendered = tap.samples();
  // Two floats, left and right, for each scheduled frame: nothing was lost on the way to the sink.
  EXPECT_EQ(std::int64_t(rendered.size()), 2 * player.scheduledFrames());
  EXPECT_TRUE(std::any_of(rendered.begin(), rendered.end(), [](float value) { return value != 0; }));
  player.stop();
  engine->close();
}

} // namespace
} // namespace emulator
