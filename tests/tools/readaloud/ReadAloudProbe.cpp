// Reads a text file aloud through the sound-output setting (TALVO_AUDIO_SINK),
// or into a WAV file, printing the reading position as it moves. Scripted
// pauses, skips and stops count heard words.
//
//   talvo-readaloud-probe FILE [--wav OUT.wav] [--realtime] [--speed N]
//       [--pause-at WORDS --resume-after MS] [--skip-at WORDS:SECONDS]
//       [--stop-at WORDS] [--voices LANGUAGE]
#include "language/AppLanguage.h"
#include "readaloud/controller/ReaderSpeechController.h"
#include "readaloud/engine/EspeakSpeechEngine.h"
#include "readaloud/text/ReadAloudTextChunker.h"
#include "runtime/AudioSinkSetting.h"
#include "runtime/MainLoop.h"

#include <glib.h>
#include <gst/gst.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace readaloud;

namespace {

// What the command line asks for. A word position of -1 switches its action off: main raises its
// count to 1 or more before comparing, so -1 never matches.
struct Script {
  std::string file;
  std::string wavPath;
  bool realtime = false;
  // Zero leaves the speed as the controller has it, since main passes on nonzero values only.
  int speed = 0;
  int pauseAt = -1;
  int resumeAfterMs = 1000;
  int skipAt = -1;
  int skipSeconds = 0;
  int stopAt = -1;
  std::string listVoicesFor;
};

// Sound that reached the sink, kept to be written as a WAV file at the end.
struct Recording {
  // Raw bytes as the sink received them, two per sample.
  std::vector<char> samples;
  // Nothing here reads the rate from the buffers, so this value must match what the engine
  // delivers. It goes into the WAV header and the printed duration.
  int sampleRate = 22050;
};

// Writes a 44-byte header and then the samples as 16-bit mono PCM. Numbers go out in the machine's
// own byte order, which is the order WAV wants on little-endian machines.
void writeWav(const std::string& path, const Recording& recording) {
  std::ofstream out(path, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const auto dataSize = static_cast<std::uint32_t>(recording.samples.size());
  out.write("RIFF", 4);
  // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the format
  // chunk, 8 of the data chunk's header, then the samples. One second at 22050 Hz is 44100 bytes,
  // so 44136 is written.
  put32(36 + dataSize);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1); // PCM
  put16(1); // mono
  put32(static_cast<std::uint32_t>(recording.sampleRate));
  // Bytes per second, with two bytes for each sample: 22050 Hz gives 44100.
  put32(static_cast<std::uint32_t>(recording.sampleRate * 2));
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(dataSize);
  out.write(recording.samples.data(), dataSize);
}

// Fills the script from the arguments. The first word that is no known option becomes the file and
// a second one fails the parse. A run needs a file or a voice language.
bool parse(int argc, char** argv, Script& script) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the option's value and moves i past it, so the loop does not read it again as an
    // argument. At the end of the line it gives an empty string, which atoi turns into 0.
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (arg == "--wav")
      script.wavPath = next();
    else if (arg == "--realtime")
      script.realtime = true;
    else if (arg == "--speed")
      script.speed = std::atoi(next().c_str());
    else if (arg == "--pause-at")
      script.pauseAt = std::atoi(next().c_str());
    else if (arg == "--resume-after")
      script.resumeAfterMs = std::atoi(next().c_str());
    else if (arg == "--skip-at") {
      const std::string value = next();
      script.skipAt = std::atoi(value.c_str());
      // For "40:-15", atoi stops at the colon and gives word 40, and the part after the colon
      // gives -15 seconds. Without a colon the seconds stay 0.
      if (auto colon = value.find(':'); colon != std::string::npos)
        script.skipSeconds = std::atoi(value.c_str() + colon + 1);
    } else if (arg == "--stop-at")
      script.stopAt = std::atoi(next().c_str());
    else if (arg == "--voices")
      script.listVoicesFor = next();
    else if (script.file.empty())
      script.file = arg;
    else
      return false;
  }
  return !script.file.empty() || !script.listVoicesFor.empty();
}

} // namespace

int main(int argc, char** argv) {
  Script script;
  if (!parse(argc, argv, script)) {
    std::cerr << "usage: talvo-readaloud-probe FILE [--wav OUT.wav] [--realtime] [--speed N] [--pause-at WORDS "
                 "--resume-after MS] [--skip-at WORDS:SECONDS] [--stop-at WORDS] | --voices LANGUAGE\n";
    return 2;
  }
  gst_init(&argc, &argv);

  // Declared before the controller, so it is destroyed after it: the sink's callback holds a
  // pointer to this object.
  Recording recording;
  EspeakSpeechEngine::Options options;
  if (!script.wavPath.empty()) {
    options.output.makeSink = [&recording] {
      GstElement* sink = gst_element_factory_make("fakesink", "wav-recorder");
      // fakesink drops its input and emits "handoff" only when this property is on.
      g_object_set(sink, "signal-handoffs", TRUE, nullptr);
      // The plus sign turns the lambda into the plain function pointer a GObject signal needs.
      // Such a lambda cannot capture, so the recording travels as user data.
      g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer* buffer, GstPad*, gpointer data) {
                         auto* target = static_cast<Recording*>(data);
                         GstMapInfo map;
                         if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                           target->samples.insert(target->samples.end(), map.data, map.data + map.size);
                           gst_buffer_unmap(buffer, &map);
                         }
                       }),
                       &recording);
      return sink;
    };
  }
  if (script.realtime) options.output.syncToClock = true;
  ReaderSpeechController controller(
      ReaderSpeechControllerDependencies{std::make_unique<EspeakSpeechEngine>(options), mainLoopSpeechScheduler()});

  // Listing voices needs the engine but no file and no main loop, so it ends here.
  if (!script.listVoicesFor.empty()) {
    for (const auto& voice : controller.voices().voicesFor(script.listVoicesFor))
      std::printf("%-28s %-12s %s\n", voice.id.c_str(), voice.language.c_str(), voice.name.c_str());
    return 0;
  }

  std::ifstream in(script.file, std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << script.file << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto chunks = ReadAloudTextChunker::chunks(text.str(), ReadAloudTextChunker::pageChunkLength);
  std::printf("sink %s, %zu chunks\n", script.wavPath.empty() ? runtime::AudioSinkSetting::sinkName().c_str() : "wav",
              chunks.size());
  if (script.speed) controller.voices().setSpeed(script.speed);

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int words = 0;
  // No real position is -1, so even chunk 0, offset 0 counts as a change and is printed.
  int lastChunk = -1, lastOffset = -1;
  std::string lastLanguage;
  runtime::SourceHandle resumeTimer;
  controller.events().failed.connect(
      [&](const std::string& key) { std::printf("error %s: %s\n", key.c_str(), AppLanguage::localized(key).c_str()); });
  controller.events().changed.connect([&] {
    if (controller.voices().currentLanguageIdentifier() != lastLanguage) {
      lastLanguage = controller.voices().currentLanguageIdentifier();
      std::printf("language %s voice %s\n", lastLanguage.c_str(),
                  controller.voices().resolvedVoice().value_or("(engine's choice)").c_str());
    }
    // The changed event also comes for other reasons than movement, so a repeated position is
    // dropped here.
    if (controller.currentChunkIndex() == lastChunk && controller.characterOffset() == lastOffset) return;
    // A word counts as heard when the offset grows within one chunk. Going from chunk 0, offset 12
    // to offset 18 counts; going on to chunk 1, offset 0 does not, nor does a jump back. This must
    // be worked out before the last position is overwritten.
    const bool moved = controller.currentChunkIndex() == lastChunk && controller.characterOffset() > lastOffset;
    lastChunk = controller.currentChunkIndex();
    lastOffset = controller.characterOffset();
    std::printf("position chunk %d offset %d %s %s\n", lastChunk, lastOffset,
                controller.progress().chapterProgressText().c_str(),
                controller.isSpeaking() ? "speaking" : (controller.isPausedByUser() ? "paused" : "waiting"));
    std::fflush(stdout);
    if (!moved || !controller.isSpeaking()) return;
    ++words;
    // The count only grows and is compared right after each step, so each scripted action is
    // reached at one count.
    if (words == script.pauseAt) {
      std::printf("pause\n");
      controller.pause();
      resumeTimer = runtime::runAfter(std::chrono::milliseconds(script.resumeAfterMs), [&] {
        std::printf("resume\n");
        controller.resume();
      });
    }
    if (words == script.skipAt) {
      std::printf("skip %+d s\n", script.skipSeconds);
      controller.skip(script.skipSeconds);
    }
    if (words == script.stopAt) {
      std::printf("stop\n");
      controller.stop();
    }
  });
  // Set once speech has been active, so that a change event arriving before that does not end the
  // run.
  bool wasActive = false;
  controller.events().changed.connect([&] {
    if (controller.isActive())
      wasActive = true;
    else if (wasActive)
      g_main_loop_quit(loop);
  });
  // Started only after the handlers are connected, so events raised during the call itself are
  // seen too.
  controller.start(std::move(chunks), {}, 0, 0, script.file, 0);
  // If speech never became active, no later change would quit the loop, so it is not entered.
  if (controller.isActive() || wasActive) g_main_loop_run(loop);
  g_main_loop_unref(loop);
  std::printf("done at chunk %d offset %d\n", controller.currentChunkIndex(), controller.characterOffset());
  if (!script.wavPath.empty()) {
    writeWav(script.wavPath, recording);
    std::printf("wrote %s: %.1f s\n", script.wavPath.c_str(), recording.samples.size() / 2.0 / recording.sampleRate);
  }
  return controller.errorKey() ? 1 : 0;
}
