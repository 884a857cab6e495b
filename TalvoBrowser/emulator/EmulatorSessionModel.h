#pragma once
// One open game: loads it once (ROM, engine, battery, sound, on-screen
// controller), merges the controller's and the desktop's keys into one mask
// for the engine, runs the frame loop while the session may run, saves the
// battery in order, keeps three save slots and, in validation mode, writes
// the validation report. Main thread only; views read the values and listen
// to the signals.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerProfileStore.h"
#include "emulator/EmulatorAudioPlayer.h"
#include "emulator/EmulatorBatterySaver.h"
#include "emulator/EmulatorFrameCounters.h"
#include "emulator/EmulatorGame.h"
#include "emulator/EmulatorRuntime.h"
#include "emulator/EmulatorSaveSlots.h"
#include "emulator/EmulatorSaveStore.h"
#include "emulator/EmulatorSessionEvents.h"
#include "emulator/EmulatorSessionInput.h"
#include "emulator/EmulatorTickScheduler.h"
#include "emulator/EmulatorValidationReport.h"
#include "runtime/Cancellable.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"
#include "virtualcontroller/VirtualControllerSessionModel.h"

namespace emulator {

// One frame's picture as the engine gave it: packed rows from the top in the
// core's pixel format. Shared, so the player makes its texture without a copy.
struct EmulatorPicture {
  std::shared_ptr<const EmulatorPixels> pixels;
  int width = 0;
  int height = 0;
  grivlo::PictureFormat format = grivlo::PictureFormat::rgba8888;
};

// Its parts: events() tells the views, input() merges the keys, slots() keeps
// the save slots, counters() counts frames and sound, battery() writes the
// battery in order.
class EmulatorSessionModel final {
public:
  static constexpr std::string_view mutedDefaultsKey = "talvo.emulator.muted.v1";
  // Five seconds of play: a sound device plugged in or a sound server started is heard soon.
  static constexpr std::int64_t soundRetryFrameInterval = 300;

  struct Options {
    // The tick clock; the main loop's monotonic scheduler when none.
    std::unique_ptr<EmulatorTickScheduler> tickScheduler;
    // Validation mode; the process flag when none.
    std::optional<bool> validationEnabled;
    // Where the saves live; EmulatorSaveStore::defaultRoot() when none.
    std::optional<std::filesystem::path> saveRoot;
    // The engine the runtime calls; Grivlo when none.
    std::optional<GrivloEngine> engine;
  };

  explicit EmulatorSessionModel(EmulatorGame game, Options options = {});
  ~EmulatorSessionModel();
  EmulatorSessionModel(const EmulatorSessionModel&) = delete;
  EmulatorSessionModel& operator=(const EmulatorSessionModel&) = delete;

  EmulatorSessionEvents& events() { return events_; }
  EmulatorSessionInput& input() { return *input_; }
  EmulatorSaveSlots& slots() { return *slots_; }
  const EmulatorFrameCounters& counters() const { return counters_; }
  // Its whenDone runs once the battery saves asked for so far have written and,
  // after a stop, the engine has closed; the session itself may be gone by then.
  EmulatorBatterySaver& battery() { return *batterySaver; }
  VirtualControllerSessionModel& controller() { return *controller_; }
  EmulatorAudioPlayer& audio() { return audio_; }
  const EmulatorGame& game() const { return game_; }

  // Published values (events().changed; the picture has its own signal).
  const std::optional<EmulatorPicture>& image() const { return image_; }
  std::optional<double> displayAspectRatio() const { return displayAspectRatio_; }
  const std::optional<EmulatorSaveStore>& store() const { return store_; }
  const std::optional<GrivloInfo>& info() const { return info_; }
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> text);
  bool isReady() const { return isReady_; }
  bool isPaused() const { return isPaused_; }
  bool isStopped() const { return stopped; }
  bool isMuted() const { return isMuted_; }
  // No sound output could be opened: the game plays silently and tries again
  // every soundRetryFrameInterval frames it runs, and whenever it resumes.
  bool isSoundMissing() const { return soundMissing; }

  // Loads the game once; nothing after a stop.
  void start();
  // Ends the session for good: input released, a last battery save, then the
  // engine closes and the sound stops.
  void stop();
  void saveBattery();

  // Run conditions: the game runs while all hold.
  bool canRun() const;
  void setDesktopWindowFocused(bool focused);
  void togglePause();
  void setActive(bool active);
  // Linux has no audio-session interruptions; kept so the run condition is whole.
  void setAudioInterrupted(bool interrupted);
  void toggleMute();

private:
  static constexpr std::int64_t batterySaveFrameInterval = 600;
  static constexpr std::int64_t validationFrameEventInterval = 30;

  struct LoadedROM;
  void readLoaded(LoadedROM loaded);
  void engineOpened(EmulatorRuntime::Result<GrivloInfo> opened);
  void batteryLoaded(std::optional<std::string> failureText);
  void finishLoad();
  bool loadAbandoned() const;

  void startFrameLoop();
  void tick(std::uint64_t generation, double deadline);
  void frameArrived(std::uint64_t generation, double deadline, EmulatorRuntime::Result<EmulatorFrame> frame);
  void handleFrameFailure(EmulatorFailure failure);
  // The tick after the one due at `deadline`.
  void scheduleNextTick(std::uint64_t generation, double deadline);

  void followRunCondition(bool saveWhenHeld);
  void startAudio();
  void recordValidationEvent(std::string_view event);
  EmulatorValidationSnapshot validationSnapshot(std::string_view event) const;
  void publish() { events_.changed.emit(); }

  // A save or load holds the game while it runs.
  void slotOperationStarted();
  void slotOperationEnded(std::optional<std::string> failureText);

  EmulatorSessionEvents events_;
  EmulatorGame game_;
  std::unique_ptr<ControllerProfileStore> profileStore;
  std::unique_ptr<VirtualControllerSessionModel> controller_;
  std::shared_ptr<EmulatorRuntime> runtime;
  EmulatorAudioPlayer audio_;
  std::unique_ptr<EmulatorTickScheduler> scheduler;
  std::shared_ptr<EmulatorBatterySaver> batterySaver;
  std::filesystem::path saveRoot;
  std::optional<EmulatorSaveStore> store_;
  std::optional<GrivloInfo> info_;

  std::optional<EmulatorPicture> image_;
  std::optional<double> displayAspectRatio_;
  bool isReady_ = false;
  bool isPaused_ = false;
  std::optional<std::string> error_;
  bool isMuted_ = false;
  bool soundMissing = false;

  bool loadStarted = false;
  std::string romHash;
  runtime::Cancellable loadCancellable;
  std::uint64_t frameLoopGeneration = 0;
  double frameInterval = 0;
  double loopFps = 0;
  bool active = true;
  bool desktopWindowFocused = true;
  bool stopped = false;
  bool audioInterrupted = false;
  bool validation = false;

  std::unique_ptr<EmulatorSessionInput> input_;
  std::unique_ptr<EmulatorSaveSlots> slots_;
  EmulatorFrameCounters counters_;
  runtime::ConnectionSet connections;
  runtime::LifetimeToken lifetime;
};

} // namespace emulator
