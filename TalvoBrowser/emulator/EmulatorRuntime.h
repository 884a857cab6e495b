#pragma once
// The one owner of a Grivlo engine instance. Engine calls run on the runtime's
// own serial queue, results come back on the main loop; a frame asked for while
// the queue is idle is awaited on the main loop itself (the engine's
// beginFrame/endFrame), so it wakes the main loop once instead of handing over
// to the queue and back. Work asked for meanwhile waits for that frame. Sound is
// copied out of engine memory; a picture awaited here is handed on where the
// engine drew it, and copied out only if someone still holds it when the
// engine is about to draw there again, or before work goes to the queue.
// Pictures of frames run on the queue are copied there.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "emulator/EmulatorFailure.h"
#include "emulator/EmulatorFrameWait.h"
#include "emulator/EmulatorSystem.h"
#include "emulator/EmulatorTypes.h"
#include "emulator/GrivloEngine.h"
#include "runtime/MainLoop.h"
#include "runtime/SerialQueue.h"

#include <vector>

struct tq_emu;

namespace emulator {

class EmulatorRuntime : public std::enable_shared_from_this<EmulatorRuntime> {
public:
  template <typename T>
  using Result = std::expected<T, EmulatorFailure>;
  template <typename T>
  using Completion = std::function<void(Result<T>)>;

  // Over the real engine, or over the given table (tests hand in fakes).
  static std::shared_ptr<EmulatorRuntime> create(const GrivloEngine& engine = GrivloEngine::grivlo());
  ~EmulatorRuntime();
  EmulatorRuntime(const EmulatorRuntime&) = delete;
  EmulatorRuntime& operator=(const EmulatorRuntime&) = delete;

  // Completions run on the main loop, in the order the operations were made.
  void open(EmulatorSystem system, EmulatorBytes rom, Completion<GrivloInfo> done);
  // Queued at once, never awaited: applies to every frame queued after it.
  void setKeys(std::uint32_t mask);
  void runFrame(bool recordsUptime, Completion<EmulatorFrame> done);
  void saveState(Completion<EmulatorBytes> done);
  void loadState(EmulatorBytes state, Completion<void> done);
  // None when the game has no battery memory.
  void saveBattery(Completion<std::optional<EmulatorBytes>> done);
  void loadBattery(EmulatorBytes battery, Completion<void> done);
  // Never fails; `done` may be empty.
  void close(std::function<void()> done = {});

private:
  explicit EmulatorRuntime(const GrivloEngine& engine);

  // The operations themselves; only blocks on the queue call them.
  Result<GrivloInfo> openNow(EmulatorSystem system, const EmulatorBytes& rom);
  void setKeysNow(std::uint32_t mask);
  Result<EmulatorFrame> runFrameNow(bool recordsUptime);
  Result<EmulatorBytes> saveStateNow();
  Result<void> loadStateNow(const EmulatorBytes& state);
  Result<std::optional<EmulatorBytes>> saveBatteryNow();
  Result<void> loadBatteryNow(const EmulatorBytes& battery);
  void closeNow();

  template <typename T, typename Body>
  void perform(Body body, Completion<T> done);
  // Onto the queue, or held while a frame is awaited on the main loop.
  void submit(std::function<void()> block);
  // Whether engine calls may run on the main loop now: nothing is on the queue.
  bool queueIdle() const { return queuedBlocks == 0 && heldBlocks.empty(); }
  void runFrameHere(bool recordsUptime, Completion<EmulatorFrame> done);
  void finishFrameHere();
  Result<EmulatorFrame> collectFrame(EmulatorFrame frame, bool onMainLoop);
  // Pictures still read from engine memory get bytes of their own: all, or
  // all but the newest (the engine draws the next frame beside that one).
  void keepPicturesOutOfEngine(bool keepNewest);

  const GrivloEngine engine;
  std::unique_ptr<runtime::SerialQueue> queue;
  tq_emu* core = nullptr;
  std::uint32_t appliedMask = 0;
  // Main thread only.
  std::size_t queuedBlocks = 0; // on the queue, their completion not back yet
  bool frameHere = false;
  std::vector<std::function<void()>> heldBlocks;
  // Pictures handed on that may still point into engine memory, oldest first.
  std::vector<std::weak_ptr<EmulatorPixels>> engineMemoryPictures;
  // A frame's sound as the engine hands it over; on whichever thread runs the engine, one at a time.
  std::vector<std::int16_t> soundScratch;
  // The frame awaited on the main loop: the runtime stays alive until it ends, as queued work keeps it.
  std::shared_ptr<EmulatorRuntime> frameHereOwner;
  EmulatorFrame frameHereValues;
  Completion<EmulatorFrame> frameHereDone;
  EmulatorFrameWait frameWait{[this] { finishFrameHere(); }};
};

} // namespace emulator
