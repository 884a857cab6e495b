// The tq_emu_* interface in the browser: each handle is one helper process
// running the core (LocalCore.cpp), so a core that crashes or hangs takes
// only its own game down. Accessors answer from what the helper last
// reported; pictures (in the core's format) and the last frame's sound are
// read straight from the shared block, an RGBA copy made only when asked for;
// sound left unread when the next frame begins moves into the
// handle's own queue first.
#include "grivlo/grivlo.h"

#include "grivlo/HelperProcess.h"
#include "grivlo/HelperSandbox.h"
#include "grivlo/PictureFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace grivlo::helper;

namespace {

// Sound waiting to be read, as the core keeps it: about a third of a second at 48 kHz.
constexpr std::size_t kMaxQueuedAudioFrames = SharedLayout::audioFrameCapacity;

// Null with length 0 gives an empty span, which tq_emu_load_rom may pass on.
std::span<const std::uint8_t> bytes(const void* data, std::size_t length) {
  return {static_cast<const std::uint8_t*>(data), length};
}

} // namespace

// State behind one handle. The helper object is set before tq_emu_create hands the handle out, so
// the functions below test the handle for null but not the helper. The game report stays as
// loaded, while size, format and slot follow each frame's report.
struct tq_emu {
  std::unique_ptr<HelperProcess> helper;
  std::string version;
  bool loaded = false;
  GameReport game;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool pixelsValid = false;
  // The slot of the shared block holding the picture; each frame draws in the other.
  std::uint32_t pictureSlot = 0;
  // Chosen when a frame begins; it becomes pictureSlot once tq_emu_end_frame has a valid report,
  // so a failed frame leaves the old picture current.
  std::uint32_t drawingSlot = 0;
  grivlo::PictureFormat pictureFormat = grivlo::PictureFormat::rgba8888;
  // Per slot: its picture as RGBA, once tq_emu_pixels asked for it.
  std::array<std::vector<std::uint8_t>, SharedLayout::pictureSlots> rgba;
  // Cleared for a slot when a new picture arrives in it, so each picture is converted at most
  // once.
  std::array<bool, SharedLayout::pictureSlots> rgbaCurrent{};
  std::vector<std::int16_t> audio;
  // Index of the first unread value in audio, counted in single samples: two per stereo frame.
  std::size_t audioStart = 0;
  // The last frame's sound not read yet, still in the shared block.
  const std::int16_t* freshAudio = nullptr;
  std::size_t freshAudioFrames = 0;

  // A helper that has failed leaves loaded set, so calls that need a live core test this instead
  // of loaded.
  bool running() const { return loaded && !helper->failed(); }
};

namespace {

void queueAudio(tq_emu* emu, const std::int16_t* samples, std::size_t frames) {
  auto& audio = emu->audio;
  // Read samples are dropped once they fill at least half the vector, so an erase never moves more
  // than it frees: with 1000 values and 600 read, 400 move.
  if (emu->audioStart > 0 && emu->audioStart * 2 >= audio.size()) {
    audio.erase(audio.begin(), audio.begin() + static_cast<std::ptrdiff_t>(emu->audioStart));
    emu->audioStart = 0;
  }
  audio.insert(audio.end(), samples, samples + frames * 2);
  const std::size_t queuedFrames = (audio.size() - emu->audioStart) / 2;
  // On overflow the oldest frames go: the start moves past them, and a later call frees their
  // space. Two frames too many move it by 4.
  if (queuedFrames > kMaxQueuedAudioFrames) emu->audioStart += (queuedFrames - kMaxQueuedAudioFrames) * 2;
}

// Before the helper writes the next frame's sound over it.
void keepFreshAudio(tq_emu* emu) {
  if (emu->freshAudioFrames > 0) queueAudio(emu, emu->freshAudio, emu->freshAudioFrames);
  emu->freshAudioFrames = 0;
}

void writeError(char* error, std::size_t capacity, const std::string& message) {
  if (!error || capacity == 0) return;
  // One byte is kept for the terminator: "no ROM bytes" with capacity 5 becomes "no R".
  const std::size_t n = std::min(message.size(), capacity - 1);
  std::memcpy(error, message.data(), n);
  error[n] = '\0';
}

std::optional<std::uint64_t> askSize(tq_emu* emu, Command command) {
  if (!emu || !emu->running()) return std::nullopt;
  // Refused while a frame awaits its answer, as is every use of call, so sizes, states and
  // batteries must be asked for outside begin and end.
  const auto answer = emu->helper->call(command, 0);
  return answer ? decodeSize(answer->payload) : std::nullopt;
}

std::int32_t sendBytes(tq_emu* emu, Command command, const std::uint8_t* data, std::uint64_t length,
                       std::uint64_t limit) {
  // The limit is checked on the 64-bit length before it is narrowed to size_t. Unlike fetchBytes,
  // this lets a length of 0 through.
  if (!emu || !emu->running() || !data || length > limit) return 0;
  const auto answer = emu->helper->call(command, 0, bytes(data, static_cast<std::size_t>(length)));
  return answer && answer->done() ? 1 : 0;
}

std::int32_t fetchBytes(tq_emu* emu, Command command, std::uint8_t* buffer, std::uint64_t size, std::uint64_t limit) {
  if (!emu || !emu->running() || !buffer || size == 0 || size > limit) return 0;
  std::uint8_t request[8];
  encodeSize(size, request);
  // The size travels twice: encoded in the request for the helper, and as the requested size the
  // answer's header is checked with.
  const auto answer = emu->helper->call(command, 0, request, size);
  if (!answer || !answer->done()) return 0;
  std::memcpy(buffer, answer->payload.data(), answer->payload.size());
  return 1;
}

} // namespace

extern "C" {

tq_emu* tq_emu_create(std::int32_t system) {
  if (system < TQ_EMU_SYSTEM_NES || system > TQ_EMU_SYSTEM_GBA) return nullptr;
  auto emu = std::make_unique<tq_emu>();
  emu->helper = HelperProcess::start();
  if (!emu->helper) return nullptr;
  const std::string folder = emu->helper->coreFolder().string();
  // The helper is told its private folder, made by HelperProcess::start. An early return from here
  // on destroys emu and with it the helper.
  const auto answer =
      emu->helper->call(Command::create, static_cast<std::uint32_t>(system), bytes(folder.data(), folder.size()));
  const auto report = answer && answer->done() ? decodeCreateReport(answer->payload) : std::nullopt;
  if (!report) return nullptr;
  emu->version = report->version;
  reportConfinement(report->confinement | emu->helper->confinement());
  // The caller owns the handle from here and gives it back through tq_emu_destroy.
  return emu.release();
}

void tq_emu_destroy(tq_emu* emu) { delete emu; }

std::int32_t tq_emu_load_rom(tq_emu* emu, const std::uint8_t* rom, std::size_t length, char* error,
                             std::size_t errorCapacity) {
  if (!emu) return 0;
  if (emu->loaded) {
    writeError(error, errorCapacity, "a game is already loaded");
    return 0;
  }
  if ((!rom && length > 0) || length > PayloadLimits::rom) {
    writeError(error, errorCapacity, rom ? "the ROM is too large" : "no ROM bytes");
    return 0;
  }
  const auto answer = emu->helper->call(Command::loadROM, 0, bytes(rom, length));
  if (!answer) {
    writeError(error, errorCapacity, "the emulator stopped");
    return 0;
  }
  // A refusal keeps the helper, and loaded stays false, so another ROM can be tried on the same
  // handle.
  if (!answer->done()) {
    writeError(error, errorCapacity, decodeText(answer->payload));
    return 0;
  }
  const auto report = decodeGameReport(answer->payload);
  // An answer that cannot be decoded means the two sides no longer agree, so the helper is ended
  // rather than used further.
  if (!report) {
    emu->helper->end();
    writeError(error, errorCapacity, "the emulator stopped");
    return 0;
  }
  emu->loaded = true;
  emu->game = *report;
  emu->width = report->width;
  emu->height = report->height;
  emu->pixelsValid = report->pixelsValid;
  emu->pictureFormat = grivlo::PictureFormat(report->pictureFormat);
  emu->pictureSlot = 0;
  emu->rgbaCurrent.fill(false);
  return 1;
}

// Tests loaded, not running, so the rate, aspect and size still answer after the helper has
// failed.
double tq_emu_fps(tq_emu* emu) { return emu && emu->loaded ? emu->game.fps : 0.0; }

std::int32_t tq_emu_sample_rate(tq_emu* emu) { return emu && emu->loaded ? emu->game.sampleRate : 0; }

const char* tq_emu_core_version(tq_emu* emu) { return emu ? emu->version.c_str() : ""; }

double tq_emu_display_aspect(tq_emu* emu) { return emu && emu->loaded ? emu->game.aspect : 0.0; }

std::int32_t tq_emu_set_keys(tq_emu* emu, std::uint32_t mask) {
  if (!emu) return 0;
  // Posted without awaiting an answer, so keys can be set while a frame is pending.
  return emu->helper->post(Command::setKeys, mask) ? 1 : 0;
}

std::int32_t tq_emu_run_frame(tq_emu* emu) { return tq_emu_begin_frame(emu) ? tq_emu_end_frame(emu) : 0; }

std::int32_t tq_emu_begin_frame(tq_emu* emu) {
  if (!emu || !emu->running()) return 0;
  // Must come before the command is sent, since the helper may overwrite the shared sound at once.
  // If the frame is then refused, the sound is still safe in the queue.
  keepFreshAudio(emu);
  emu->drawingSlot = (emu->pictureSlot + 1) % SharedLayout::pictureSlots;
  return emu->helper->begin(Command::runFrame, emu->drawingSlot) ? 1 : 0;
}

int tq_emu_frame_descriptor(tq_emu* emu) {
  // Lets an event loop wait for the answer; -1 when no frame is pending. Once it is readable or
  // the deadline passes, tq_emu_end_frame collects the result.
  return emu && emu->helper->awaitsAnswer() ? emu->helper->answerDescriptor() : -1;
}

// In microseconds on GLib's monotonic clock; 0 when nothing is pending.
std::int64_t tq_emu_frame_deadline(tq_emu* emu) { return emu ? emu->helper->pendingDeadline() : 0; }

std::int32_t tq_emu_end_frame(tq_emu* emu) {
  if (!emu || !emu->helper->awaitsAnswer()) return 0;
  // Blocks until the answer is in or the deadline set at begin passes; a late helper is ended.
  const auto answer = emu->helper->finish();
  if (!answer || !answer->done()) return 0;
  const auto report = decodeFrameReport(answer->payload);
  if (!report) {
    emu->helper->end();
    return 0;
  }
  emu->width = report->width;
  emu->height = report->height;
  emu->pixelsValid = report->pixelsValid;
  emu->pictureFormat = grivlo::PictureFormat(report->pictureFormat);
  emu->pictureSlot = emu->drawingSlot;
  emu->rgbaCurrent[emu->pictureSlot] = false;
  // Points into the mapping, which lasts as long as the helper object, so this sound can be read
  // even after the process has ended.
  emu->freshAudio = reinterpret_cast<const std::int16_t*>(emu->helper->shared() + SharedLayout::audioOffset);
  emu->freshAudioFrames = report->audioFrames;
  return 1;
}

const std::uint8_t* tq_emu_picture(tq_emu* emu) {
  if (!emu || !emu->running() || !emu->pixelsValid) return nullptr;
  // Stays intact while the next frame is drawn, because that goes to another slot.
  return emu->helper->shared() + SharedLayout::slotOffset(emu->pictureSlot);
}

std::int32_t tq_emu_picture_format(tq_emu* emu) {
  return static_cast<std::int32_t>(emu ? emu->pictureFormat : grivlo::PictureFormat::rgba8888);
}

const std::uint8_t* tq_emu_pixels(tq_emu* emu) {
  const std::uint8_t* picture = tq_emu_picture(emu);
  if (!picture) return nullptr;
  const std::uint32_t slot = emu->pictureSlot;
  auto& rgba = emu->rgba[slot];
  if (!emu->rgbaCurrent[slot]) {
    // The size is the same at each call, so after the first one the buffer stays where it is and
    // earlier pointers to it remain valid.
    rgba.resize(SharedLayout::frameBytes);
    grivlo::convertPicture<true>(emu->pictureFormat, picture, emu->width, emu->height, rgba.data(),
                                 std::size_t(emu->width) * 4);
    emu->rgbaCurrent[slot] = true;
  }
  return rgba.data();
}

std::int32_t tq_emu_width(tq_emu* emu) { return emu && emu->loaded ? static_cast<std::int32_t>(emu->width) : 0; }
std::int32_t tq_emu_height(tq_emu* emu) { return emu && emu->loaded ? static_cast<std::int32_t>(emu->height) : 0; }

std::int64_t tq_emu_read_audio(tq_emu* emu, std::int16_t* buffer, std::int64_t maxFrames) {
  if (!emu || !buffer || maxFrames <= 0) return 0;
  const std::size_t wanted = static_cast<std::size_t>(maxFrames);
  const std::size_t queued = (emu->audio.size() - emu->audioStart) / 2;
  // Queued sound is older than the block's, so it goes out first. With 300 frames queued, 800
  // fresh and 500 wanted, 300 come from the queue and 200 from the block, leaving 600 fresh.
  const std::size_t fromQueue = std::min(queued, wanted);
  if (fromQueue > 0) std::memcpy(buffer, emu->audio.data() + emu->audioStart, fromQueue * 2 * sizeof(std::int16_t));
  emu->audioStart += fromQueue * 2;
  if (emu->audioStart == emu->audio.size()) {
    emu->audio.clear();
    emu->audioStart = 0;
  }
  const std::size_t fromBlock = std::min(emu->freshAudioFrames, wanted - fromQueue);
  if (fromBlock > 0) {
    std::memcpy(buffer + fromQueue * 2, emu->freshAudio, fromBlock * 2 * sizeof(std::int16_t));
    emu->freshAudio += fromBlock * 2;
    emu->freshAudioFrames -= fromBlock;
  }
  return static_cast<std::int64_t>(fromQueue + fromBlock);
}

std::uint64_t tq_emu_state_size(tq_emu* emu) {
  const auto size = askSize(emu, Command::stateSize);
  // A size above the limit reads as 0, just like a failed call; fetchBytes would refuse it anyway.
  return size && *size <= PayloadLimits::state ? *size : 0;
}

std::int32_t tq_emu_save_state(tq_emu* emu, std::uint8_t* buffer, std::uint64_t size) {
  return fetchBytes(emu, Command::saveState, buffer, size, PayloadLimits::state);
}

std::int32_t tq_emu_load_state(tq_emu* emu, const std::uint8_t* state, std::uint64_t length) {
  return sendBytes(emu, Command::loadState, state, length, PayloadLimits::state);
}

std::int64_t tq_emu_battery_size(tq_emu* emu) {
  const auto size = askSize(emu, Command::batterySize);
  return size && *size <= PayloadLimits::battery ? static_cast<std::int64_t>(*size) : 0;
}

std::int32_t tq_emu_save_battery(tq_emu* emu, std::uint8_t* buffer, std::int64_t size) {
  // Must precede the cast, which would turn a negative size into a huge one.
  if (size <= 0) return 0;
  return fetchBytes(emu, Command::saveBattery, buffer, static_cast<std::uint64_t>(size), PayloadLimits::battery);
}

std::int32_t tq_emu_load_battery(tq_emu* emu, const std::uint8_t* battery, std::uint64_t length) {
  return sendBytes(emu, Command::loadBattery, battery, length, PayloadLimits::battery);
}

} // extern "C"
