/*
 * Drives one emulator core from two places: blocks on the serial queue, and the main loop when the
 * queue is idle. Public operations go through perform, which runs the matching Now method on the
 * queue and posts its result back. A frame may take the other path, from runFrameHere through
 * frameWait to finishFrameHere, and blocks submitted meanwhile are held. queuedBlocks, heldBlocks
 * and frameHere decide which path is open, and both paths build their frame in collectFrame.
 */
#include "emulator/EmulatorRuntime.h"

#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace emulator {
namespace {

constexpr int kMaxFrameSide = 512;
// Counted in audio frames of two samples, so soundScratch holds 8192 values.
constexpr std::int64_t kAudioFrameCapacity = 4096;
// This limit and the next bound sizes the engine reports, before memory is allocated for them.
constexpr std::uint64_t kMaxStateBytes = 16u * 1024 * 1024;
constexpr std::int64_t kMaxBatteryBytes = 1024 * 1024;

template <typename T>
void deliver(EmulatorRuntime::Completion<T> done, EmulatorRuntime::Result<T> result) {
  if (!done) return;
  runtime::postToMainLoop([done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); });
}

} // namespace

// perform and runFrameHere call shared_from_this, so the runtime must be owned by a shared_ptr
// from the start. The private constructor rules out std::make_shared.
std::shared_ptr<EmulatorRuntime> EmulatorRuntime::create(const GrivloEngine& engine) {
  return std::shared_ptr<EmulatorRuntime>(new EmulatorRuntime(engine));
}

EmulatorRuntime::EmulatorRuntime(const GrivloEngine& engine)
    : engine(engine), queue(std::make_unique<runtime::SerialQueue>("talvo-emulator")),
      soundScratch(static_cast<std::size_t>(kAudioFrameCapacity) * 2) {}

EmulatorRuntime::~EmulatorRuntime() {
  // No block is left: each one keeps the runtime alive until it has run.
  queue.reset();
  // A picture outlives the engine's memory in bytes of its own.
  keepPicturesOutOfEngine(false);
  // Comes last because the copies made above still read the core's memory.
  if (core) engine.destroy(core);
}

// Wraps body in a block that holds the runtime, then posts the result with done. The count taken
// in submit is given back on the main loop before done runs, so done can ask for a frame and find
// the queue idle. If the runtime has ended by then, the count is skipped and done still runs.
template <typename T, typename Body>
void EmulatorRuntime::perform(Body body, Completion<T> done) {
  submit([self = shared_from_this(), body = std::move(body), done = std::move(done)]() mutable {
    auto result = body(*self);
    // Let go of the runtime before the caller hears back, so a caller that
    // drops it on completion is the one that ends it, not this thread later.
    std::weak_ptr<EmulatorRuntime> owner = self;
    self.reset();
    runtime::postToMainLoop([owner, done = std::move(done), result = std::move(result)]() mutable {
      if (auto runtime = owner.lock()) --runtime->queuedBlocks;
      if (done) done(std::move(result));
    });
  });
}

void EmulatorRuntime::submit(std::function<void()> block) {
  // A held block is not counted yet; a non-empty heldBlocks is what makes queueIdle() false in the
  // meantime.
  if (frameHere) {
    heldBlocks.push_back(std::move(block));
    return;
  }
  // The queue's frames draw in the engine's memory off the main thread.
  keepPicturesOutOfEngine(false);
  ++queuedBlocks;
  queue->async(std::move(block));
}

// runFrameHere trims the list to one entry and collectFrame adds one, so it holds two at most.
// With two entries and keepNewest, entry 0 is copied and erased and entry 1 stays. An entry whose
// lock fails has no holder left, so nothing is copied for it.
void EmulatorRuntime::keepPicturesOutOfEngine(bool keepNewest) {
  const std::size_t kept = keepNewest && !engineMemoryPictures.empty() ? 1 : 0;
  for (std::size_t i = 0; i + kept < engineMemoryPictures.size(); ++i)
    if (const auto held = engineMemoryPictures[i].lock()) held->keepOwnCopy();
  engineMemoryPictures.erase(engineMemoryPictures.begin(),
                             engineMemoryPictures.end() - static_cast<std::ptrdiff_t>(kept));
  if (kept && engineMemoryPictures.front().expired()) engineMemoryPictures.clear();
}

void EmulatorRuntime::open(EmulatorSystem system, EmulatorBytes rom, Completion<GrivloInfo> done) {
  perform<GrivloInfo>([system, rom = std::move(rom)](EmulatorRuntime& self) { return self.openNow(system, rom); },
                      std::move(done));
}

void EmulatorRuntime::setKeys(std::uint32_t mask) {
  // Keys may go to the engine while a frame is awaited here: they apply from the next one.
  if (engine.beginFrame && queueIdle()) return setKeysNow(mask);
  // Otherwise the mask queues behind the work already asked for, so frames ahead of it keep the
  // earlier keys.
  perform<void>(
      [mask](EmulatorRuntime& self) -> Result<void> {
        self.setKeysNow(mask);
        return {};
      },
      Completion<void>());
}

void EmulatorRuntime::runFrame(bool recordsUptime, Completion<EmulatorFrame> done) {
  // core is tested last because blocks on the queue change it, and queueIdle() has by then shown
  // that none is left to do so. Without a core the call goes through the queue and fails there
  // with coreFailed.
  if (engine.beginFrame && queueIdle() && !frameHere && core) return runFrameHere(recordsUptime, std::move(done));
  perform<EmulatorFrame>([recordsUptime](EmulatorRuntime& self) { return self.runFrameNow(recordsUptime); },
                         std::move(done));
}

void EmulatorRuntime::runFrameHere(bool recordsUptime, Completion<EmulatorFrame> done) {
  frameHereValues = {};
  // Noted before the frame begins, since setKeys may change appliedMask while the frame is
  // awaited.
  frameHereValues.inputMask = appliedMask;
  if (recordsUptime) frameHereValues.inputSystemUptime = static_cast<double>(g_get_monotonic_time()) / 1e6;
  keepPicturesOutOfEngine(true);
  if (!engine.beginFrame(core)) {
    // Posted rather than called, so the caller does not hear back from inside its own runFrame
    // call. frameHere is still false, so nothing is held for a frame that did not begin.
    runtime::postToMainLoop([done = std::move(done)] {
      if (done) done(std::unexpected(EmulatorFailure::coreFailed));
    });
    return;
  }
  frameHere = true;
  // The runtime now owns itself; finishFrameHere has to take this pointer out, or the runtime
  // would not be freed.
  frameHereOwner = shared_from_this();
  frameHereDone = std::move(done);
  frameWait.await(engine.frameDescriptor(core), engine.frameDeadline(core));
}

void EmulatorRuntime::finishFrameHere() {
  // Held in a local so that the object outlasts done, which may drop the caller's last reference.
  const auto self = std::exchange(frameHereOwner, nullptr);
  // Runs after an answer and after a passed deadline alike; endFrame tells whether there is a
  // frame to collect.
  Result<EmulatorFrame> result = engine.endFrame(core) ? collectFrame(std::move(frameHereValues), true)
                                                       : std::unexpected(EmulatorFailure::coreFailed);
  // Cleared before done runs: work asked for inside done would otherwise be held with no awaited
  // frame left to release it.
  frameHere = false;
  for (auto& block : std::exchange(heldBlocks, {})) {
    ++queuedBlocks;
    queue->async(std::move(block));
  }
  // frameHereDone is emptied before the call because done may ask for the next frame, which stores
  // its own completion there.
  if (auto done = std::exchange(frameHereDone, nullptr)) done(std::move(result));
}

void EmulatorRuntime::saveState(Completion<EmulatorBytes> done) {
  perform<EmulatorBytes>([](EmulatorRuntime& self) { return self.saveStateNow(); }, std::move(done));
}

void EmulatorRuntime::loadState(EmulatorBytes state, Completion<void> done) {
  perform<void>([state = std::move(state)](EmulatorRuntime& self) { return self.loadStateNow(state); },
                std::move(done));
}

void EmulatorRuntime::saveBattery(Completion<std::optional<EmulatorBytes>> done) {
  perform<std::optional<EmulatorBytes>>([](EmulatorRuntime& self) { return self.saveBatteryNow(); }, std::move(done));
}

void EmulatorRuntime::loadBattery(EmulatorBytes battery, Completion<void> done) {
  perform<void>([battery = std::move(battery)](EmulatorRuntime& self) { return self.loadBatteryNow(battery); },
                std::move(done));
}

// An empty done is passed on as an empty Completion. Wrapped in the lambda it would look callable,
// and calling it would throw std::bad_function_call.
void EmulatorRuntime::close(std::function<void()> done) {
  perform<void>(
      [](EmulatorRuntime& self) -> Result<void> {
        self.closeNow();
        return {};
      },
      Completion<void>(done ? [done = std::move(done)](Result<void>) { done(); } : Completion<void>()));
}

// Replaces the core that is open, if any. When creating or loading fails, core ends up null, and
// frames and saves report coreFailed until an open succeeds.
EmulatorRuntime::Result<GrivloInfo> EmulatorRuntime::openNow(EmulatorSystem system, const EmulatorBytes& rom) {
  closeNow();
  core = engine.create(toRaw(system));
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  appliedMask = 0;

  char message[256] = {};
  // data() of an empty vector may be null, so the engine is given a real address with size 0.
  static const std::uint8_t empty = 0;
  if (!engine.loadROM(core, rom.empty() ? &empty : rom.data(), rom.size(), message, sizeof message)) {
    closeNow();
    return std::unexpected(EmulatorFailure::unsupportedROM);
  }

  GrivloInfo info;
  info.fps = engine.fps(core);
  info.sampleRate = engine.sampleRate(core);
  const char* version = engine.coreVersion(core);
  // A null version becomes empty text, and bytes that are not UTF-8 are replaced.
  info.version = runtime::GLibText(g_utf8_make_valid(version ? version : "", -1)).str();
  const double aspect = engine.displayAspect(core);
  // A NaN, infinite, zero or negative aspect leaves the value info started with.
  if (std::isfinite(aspect) && aspect > 0) info.aspectRatio = aspect;
  return info;
}

void EmulatorRuntime::setKeysNow(std::uint32_t mask) {
  if (!core) return;
  const std::uint32_t clean = EmulatorKeyMask::sanitized(mask);
  engine.setKeys(core, clean);
  // The sanitized mask is stored, so frames report the keys the engine was given.
  appliedMask = clean;
}

EmulatorRuntime::Result<EmulatorFrame> EmulatorRuntime::runFrameNow(bool recordsUptime) {
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  EmulatorFrame frame;
  frame.inputMask = appliedMask;
  // Monotonic microseconds become seconds: 2500000 gives 2.5.
  if (recordsUptime) frame.inputSystemUptime = static_cast<double>(g_get_monotonic_time()) / 1e6;
  if (!engine.runFrame(core)) return std::unexpected(EmulatorFailure::coreFailed);
  return collectFrame(std::move(frame), false);
}

EmulatorRuntime::Result<EmulatorFrame> EmulatorRuntime::collectFrame(EmulatorFrame frame, bool onMainLoop) {
  // The core's own format where the engine gives it: the view converts it once, as it draws.
  std::optional<grivlo::PictureFormat> format = grivlo::PictureFormat::rgba8888;
  // The core's own format needs both functions in the engine table; with either missing, pixels is
  // read as rgba8888. An empty format fails the frame below.
  if (engine.picture && engine.pictureFormat) format = grivlo::pictureFormatFromRaw(engine.pictureFormat(core));
  const std::uint8_t* pixels = engine.picture && engine.pictureFormat ? engine.picture(core) : engine.pixels(core);
  if (!pixels || !format) return std::unexpected(EmulatorFailure::coreFailed);
  const int width = engine.width(core);
  const int height = engine.height(core);
  if (width < 1 || width > kMaxFrameSide || height < 1 || height > kMaxFrameSide)
    return std::unexpected(EmulatorFailure::coreFailed);

  // Read into the runtime's own buffer, so the frame's sound is one allocation of its own size.
  const std::int64_t count = engine.readAudio(core, soundScratch.data(), kAudioFrameCapacity);
  // count is in audio frames: 735 copies 1470 samples. The clamp turns a negative count into no
  // sound and keeps a large one inside soundScratch.
  frame.samples.assign(soundScratch.begin(),
                       soundScratch.begin() + std::clamp<std::int64_t>(count, 0, kAudioFrameCapacity) * 2);

  frame.width = width;
  frame.height = height;
  frame.format = *format;
  // A 256 by 224 picture at 4 bytes per pixel takes 229376 bytes.
  const std::size_t bytes = static_cast<std::size_t>(width) * height * grivlo::bytesPerPixel(*format);
  // On the main loop the picture refers to engine memory and is listed for a later copy. The queue
  // copies at once, as the list belongs to the main thread.
  if (onMainLoop) {
    auto picture = std::make_shared<EmulatorPixels>(pixels, bytes);
    engineMemoryPictures.push_back(picture);
    frame.pixels = std::move(picture);
  } else {
    frame.pixels = std::make_shared<const EmulatorPixels>(EmulatorBytes(pixels, pixels + bytes));
  }
  return frame;
}

EmulatorRuntime::Result<EmulatorBytes> EmulatorRuntime::saveStateNow() {
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  const std::uint64_t size = engine.stateSize(core);
  // A state of size zero is a failure here, unlike an empty battery in saveBatteryNow.
  if (size < 1 || size > kMaxStateBytes) return std::unexpected(EmulatorFailure::coreFailed);
  EmulatorBytes state(static_cast<std::size_t>(size), 0);
  if (!engine.saveState(core, state.data(), size)) return std::unexpected(EmulatorFailure::coreFailed);
  return state;
}

EmulatorRuntime::Result<void> EmulatorRuntime::loadStateNow(const EmulatorBytes& state) {
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  // Keys are released before the load and stay released if it fails, so keys still held down must
  // be set again.
  engine.setKeys(core, 0);
  appliedMask = 0;
  static const std::uint8_t empty = 0;
  if (!engine.loadState(core, state.empty() ? &empty : state.data(), state.size()))
    return std::unexpected(EmulatorFailure::invalidState);
  return {};
}

EmulatorRuntime::Result<std::optional<EmulatorBytes>> EmulatorRuntime::saveBatteryNow() {
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  const std::int64_t size = engine.batterySize(core);
  // No battery memory is a success without a value, which callers must tell apart from a failure.
  if (size <= 0) return std::optional<EmulatorBytes>();
  if (size > kMaxBatteryBytes) return std::unexpected(EmulatorFailure::coreFailed);
  EmulatorBytes battery(static_cast<std::size_t>(size), 0);
  if (!engine.saveBattery(core, battery.data(), size)) return std::unexpected(EmulatorFailure::coreFailed);
  return std::optional<EmulatorBytes>(std::move(battery));
}

EmulatorRuntime::Result<void> EmulatorRuntime::loadBatteryNow(const EmulatorBytes& battery) {
  if (!core) return std::unexpected(EmulatorFailure::coreFailed);
  static const std::uint8_t empty = 0;
  if (!engine.loadBattery(core, battery.empty() ? &empty : battery.data(), battery.size()))
    return std::unexpected(EmulatorFailure::invalidState);
  return {};
}

void EmulatorRuntime::closeNow() {
  if (core) {
    engine.destroy(core);
    // Cleared so that neither a second close nor the destructor destroys the same core again.
    core = nullptr;
  }
  appliedMask = 0;
}

} // namespace emulator
