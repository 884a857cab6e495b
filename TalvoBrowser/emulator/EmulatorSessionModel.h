#pragma once
// One open game: loads it once (ROM, engine, battery, sound, on-screen
// controller), merges the controller's and the desktop's keys into one mask
// for the engine, runs the frame loop while the session may run, saves the
// battery in order, keeps three save slots and, in validation mode, writes
// the validation report. Main thread only; views read the values and listen
// to the signals.
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "controller/ControllerProfileStore.h"
#include "emulator/EmulatorAudioPlayer.h"
#include "emulator/EmulatorBatterySaver.h"
#include "emulator/EmulatorGame.h"
#include "emulator/EmulatorRuntime.h"
#include "emulator/EmulatorSaveStore.h"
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

class EmulatorSessionModel final {
public:
  using Slot = EmulatorSaveStore::Slot;
  using InputFrameSample = EmulatorInputFrameSample;
  // Ends a slot operation: none on success, else the text to show.
  using OperationDone = std::function<void(std::optional<std::string> failureText)>;
  using BusyOperation = std::function<void(OperationDone done)>;

  static constexpr std::string_view mutedDefaultsKey = "talvo.emulator.muted.v1";
  static constexpr std::int64_t batterySaveFrameInterval = 600;
  static constexpr std::int64_t validationFrameEventInterval = 30;
  static constexpr std::chrono::milliseconds statusDuration{2000};
  static constexpr Slot firstSlot = 1;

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

  // Published values (signalChanged; the picture has its own signal).
  const std::optional<EmulatorPicture>& image() const { return image_; }
  std::optional<double> displayAspectRatio() const { return displayAspectRatio_; }
  bool isReady() const { return isReady_; }
  bool isPaused() const { return isPaused_; }
  bool isBusy() const { return isBusy_; }
  std::int64_t desktopInputReset() const { return desktopInputReset_; }
  const std::optional<std::string>& error() const { return error_; }
  void setError(std::optional<std::string> text);
  const std::optional<std::string>& status() const { return status_; }
  Slot selectedSlot() const { return selectedSlot_; }
  void setSelectedSlot(Slot slot);
  const std::set<Slot>& availableSlots() const { return availableSlots_; }
  bool isMuted() const { return isMuted_; }

  const EmulatorGame& game() const { return game_; }
  VirtualControllerSessionModel& controller() { return *controller_; }
  EmulatorAudioPlayer& audio() { return audio_; }
  const std::optional<EmulatorSaveStore>& store() const { return store_; }
  const std::optional<GrivloInfo>& info() const { return info_; }
  std::uint32_t keyMask() const { return keyMask_; }
  std::uint32_t virtualControllerMask() const { return virtualControllerMask_; }
  std::uint32_t desktopInputMask() const { return desktopInputMask_; }
  bool isStopped() const { return stopped; }
  std::int64_t frames() const { return frames_; }
  std::int64_t audibleSamples() const { return audibleSamples_; }
  std::int64_t inputDowns() const { return inputDowns_; }
  std::int64_t inputUps() const { return inputUps_; }
  bool validationEnabled() const { return validation; }
  const std::map<std::uint32_t, std::int64_t>& sampledMaskCounts() const { return sampledMaskCounts_; }
  const std::vector<InputFrameSample>& recentInputSamples() const { return recentInputSamples_; }
  // No battery save is queued or running and the engine is not being closed.
  bool batterySavesIdle() const { return batterySaver->isIdle(); }
  std::int64_t batteryWrites() const { return batterySaver->writes(); }

  // Loads the game once; nothing after a stop.
  void start();
  // Ends the session for good: input released, a last battery save, then the
  // engine closes and the sound stops.
  void stop();
  // Runs once the battery saves asked for so far have written and, after a
  // stop, the engine has closed; the session itself may be gone by then.
  void whenSavesFinished(std::function<void()> done) { batterySaver->whenDone(std::move(done)); }

  void setDesktopInputMask(std::uint32_t mask);
  void applyControllerTransitions(const std::vector<ControllerKeyTransition>& transitions);
  void resetInputs();
  void refreshAvailableSlots();
  void applyKeyMask();

  // Run conditions and their events.
  bool canRun() const;
  void setDesktopWindowFocused(bool focused);
  void togglePause();
  void setActive(bool active);
  // Linux has no audio-session interruptions; kept so the run condition is whole.
  void setAudioInterrupted(bool interrupted);
  void toggleMute();
  void startAudio();
  void saveBattery();

  // Save slots: one operation at a time, refused unless ready, idle and running.
  void performBusyOperation(BusyOperation operation);
  void saveState(Slot slot, OperationDone done);
  void loadState(Slot slot, OperationDone done);
  // The controls' save and load: the selected slot, read at the press.
  void saveSelectedSlot();
  void loadSelectedSlot();
  // Shows the key's text in status for statusDuration.
  void setStatus(std::string_view key);

  void recordValidationEvent(std::string_view event);

  sigc::signal<void()>& signalChanged() { return changed; }
  sigc::signal<void()>& signalImageChanged() { return imageChanged; }

private:
  struct LoadedROM;
  void readLoaded(LoadedROM loaded);
  void engineOpened(EmulatorRuntime::Result<GrivloInfo> opened);
  void batteryLoaded(std::optional<std::string> failureText);
  void finishLoad();
  bool loadAbandoned() const;

  void startFrameLoop();
  void tick(std::uint64_t generation);
  void frameArrived(std::uint64_t generation, double tickStart, EmulatorRuntime::Result<EmulatorFrame> frame);
  void handleFrameFailure(EmulatorFailure failure);
  void scheduleNextTick(std::uint64_t generation, double tickStart);

  void followRunCondition(bool saveWhenHeld);
  EmulatorValidationSnapshot validationSnapshot(std::string_view event) const;
  void publish() { changed.emit(); }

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
  bool isBusy_ = false;
  std::int64_t desktopInputReset_ = 0;
  std::optional<std::string> error_;
  std::optional<std::string> status_;
  Slot selectedSlot_ = firstSlot;
  std::set<Slot> availableSlots_;
  bool isMuted_ = false;

  bool loadStarted = false;
  std::string romHash;
  runtime::Cancellable loadCancellable;
  std::uint64_t frameLoopGeneration = 0;
  double frameInterval = 0;
  double loopFps = 0;
  runtime::SourceHandle statusTimer;
  std::uint32_t keyMask_ = 0;
  std::uint32_t virtualControllerMask_ = 0;
  std::uint32_t desktopInputMask_ = 0;
  bool active = true;
  bool desktopWindowFocused = true;
  bool stopped = false;
  bool audioInterrupted = false;
  std::int64_t frames_ = 0;
  std::int64_t audibleSamples_ = 0;
  std::int64_t inputDowns_ = 0;
  std::int64_t inputUps_ = 0;
  bool validation = false;
  std::map<std::uint32_t, std::int64_t> sampledMaskCounts_;
  std::vector<InputFrameSample> recentInputSamples_;

  sigc::signal<void()> changed;
  sigc::signal<void()> imageChanged;
  runtime::ScopedConnection controllerConnection;
  runtime::LifetimeToken lifetime;
};

} // namespace emulator
