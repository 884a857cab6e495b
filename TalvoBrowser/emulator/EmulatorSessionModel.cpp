/*
 * Runs one game from reading its ROM to its stop. start begins a chain of callbacks: read and hash
 * the ROM, open the engine, build the save store from the engine's version, load the battery, and
 * finally start sound, keys and the frame loop. Each tick asks the runtime for one frame, and the
 * next tick is scheduled only once that frame has arrived. Focus, pause, slot operations and sound
 * interruptions meet in canRun, which holds the game without ending the loop. stop is final, and
 * late callbacks check for it before they act.
 */
#include "emulator/EmulatorSessionModel.h"

#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorValidationMode.h"
#include "language/AppLanguage.h"
#include "runtime/BackgroundWork.h"
#include "runtime/UserDefaults.h"

#include <algorithm>
#include <filesystem>

namespace emulator {
namespace {

ControllerProfileScope profileScope(EmulatorSystem system) {
  switch (system) {
  case EmulatorSystem::nes: return ControllerProfileScope::emulatorNES;
  case EmulatorSystem::gb: return ControllerProfileScope::emulatorGB;
  case EmulatorSystem::gbc: return ControllerProfileScope::emulatorGBC;
  case EmulatorSystem::gba: return ControllerProfileScope::emulatorGBA;
  }
  return ControllerProfileScope::emulatorNES;
}

std::string romReadFailureText(const EmulatorROMError& error) {
  if (const auto* failure = std::get_if<EmulatorFailure>(&error)) return localizedDescription(*failure);
  // A file the system would not hand over is, to the user, no readable game.
  return localizedDescription(EmulatorFailure::invalidROM);
}

} // namespace

// Carries the worker's result to the main thread in one piece. The hash is empty when the read
// failed, so rom has to be checked first.
struct EmulatorSessionModel::LoadedROM {
  std::expected<EmulatorBytes, EmulatorROMError> rom;
  std::string hash; // SHA-256 of the ROM, hashed on the worker beside the read
};

// The gates given to input_ and slots_ are lambdas, so they look at the session's state at each
// call, not at construction. slots_ also receives store_ itself, which is still empty here and is
// filled in engineOpened.
EmulatorSessionModel::EmulatorSessionModel(EmulatorGame game, Options options)
    : game_(std::move(game)), profileStore(std::make_unique<ControllerProfileStore>()),
      controller_(std::make_unique<VirtualControllerSessionModel>(*profileStore, runtime::UserDefaults::standard())),
      runtime(EmulatorRuntime::create(options.engine ? *options.engine : GrivloEngine::grivlo())),
      scheduler(options.tickScheduler ? std::move(options.tickScheduler) : makeMainLoopTickScheduler()),
      saveRoot(options.saveRoot.value_or(EmulatorSaveStore::defaultRoot())),
      isMuted_(runtime::UserDefaults::standard().boolValue(mutedDefaultsKey, false)),
      validation(options.validationEnabled.value_or(EmulatorValidationMode::isEnabled())),
      input_(std::make_unique<EmulatorSessionInput>(*runtime, *controller_, events_.changed,
                                                    [this] { return canRun() && isReady_ && !stopped; })),
      slots_(std::make_unique<EmulatorSaveSlots>(
          *runtime, store_, [this] { return isReady_ && !stopped; }, events_.changed)),
      counters_(validation) {
  batterySaver = EmulatorBatterySaver::create(runtime, lifetime.guard([this](std::string text) { setError(text); }));
  // Views that watch the session also redraw for its controller.
  connections += controller_->signalChanged().connect([this] { publish(); });
  connections += slots_->operationStarted.connect([this] { slotOperationStarted(); });
  connections += slots_->operationEnded.connect(
      [this](std::optional<std::string> failureText) { slotOperationEnded(std::move(failureText)); });
  connections += slots_->stateWritten.connect([this](std::string_view event) { recordValidationEvent(event); });
}

EmulatorSessionModel::~EmulatorSessionModel() {
  // Ends the token before anything else, so that guarded callbacks still under way no longer reach
  // a session being torn down.
  lifetime.end();
  connections.reset();
  loadCancellable.cancel();
}

void EmulatorSessionModel::setError(std::optional<std::string> text) {
  error_ = std::move(text);
  publish();
}

// MARK: Load

void EmulatorSessionModel::start() {
  // loadStarted covers the time between the first call and isReady_, when a second call would
  // otherwise read the ROM and open the engine again.
  if (loadStarted || isReady_ || stopped) return;
  loadStarted = true;
  controller_->setLanguageTag(
      AppLanguage::resolvedTag(AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages()));
  // The worker gets its own copy of the game and touches no member of the session. Hashing happens
  // there too, since a large ROM would hold up the main thread.
  runtime::runInBackground(
      [game = game_]() -> LoadedROM {
        auto rom = game.readROM();
        std::string hash = rom ? EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(*rom)) : std::string();
        return {std::move(rom), std::move(hash)};
      },
      lifetime.guard([this](LoadedROM loaded) { readLoaded(std::move(loaded)); }), loadCancellable);
}

// Asked again after each asynchronous step, because the session may have been stopped while that
// step ran.
bool EmulatorSessionModel::loadAbandoned() const { return stopped || loadCancellable.isCancelled(); }

void EmulatorSessionModel::readLoaded(LoadedROM loaded) {
  if (!loaded.rom) {
    // A failure that arrives after the load was given up is dropped without a message.
    if (!loadAbandoned()) setError(romReadFailureText(loaded.rom.error()));
    return;
  }
  if (loadAbandoned()) return;
  romHash = std::move(loaded.hash);
  runtime->open(
      game_.system, std::move(*loaded.rom),
      lifetime.guard([this](EmulatorRuntime::Result<GrivloInfo> opened) { engineOpened(std::move(opened)); }));
}

void EmulatorSessionModel::engineOpened(EmulatorRuntime::Result<GrivloInfo> opened) {
  if (!opened) {
    if (!loadAbandoned()) setError(localizedDescription(opened.error()));
    return;
  }
  // The engine is already open at this point, so giving up means closing it, unlike in readLoaded,
  // where there is nothing yet to close.
  if (loadAbandoned()) {
    runtime->close();
    return;
  }
  info_ = *opened;
  displayAspectRatio_ = opened->aspectRatio;
  // From here on saves are possible. The engine's own version goes into the store, so files
  // written by another core version are refused by read.
  store_ = EmulatorSaveStore{game_.system, romHash, opened->version, saveRoot};

  // The read blocks, so it runs on a worker with a copy of the store. Whatever the outcome, the
  // chain goes on through batteryLoaded exactly once.
  runtime::runInBackground([store = *store_] { return store.read(std::nullopt); },
                           lifetime.guard([this](std::expected<EmulatorBytes, EmulatorSaveError> battery) {
                             if (!battery) {
                               const auto* failure = std::get_if<EmulatorFailure>(&battery.error());
                               // A game with no battery file yet is the normal first start and
                               // shows no error.
                               if (failure && *failure == EmulatorFailure::noState) return batteryLoaded(std::nullopt);
                               return batteryLoaded(localizedDescription(battery.error()));
                             }
                             runtime->loadBattery(std::move(*battery),
                                                  lifetime.guard([this](EmulatorRuntime::Result<void> loaded) {
                                                    if (loaded) return batteryLoaded(std::nullopt);
                                                    batteryLoaded(localizedDescription(loaded.error()));
                                                  }));
                           }));
}

// A failure text does not stop the load. It is shown, and the game still starts, only without its
// earlier battery memory.
void EmulatorSessionModel::batteryLoaded(std::optional<std::string> failureText) {
  if (failureText) {
    // The game starts without it; its file must survive the first autosave.
    batterySaver->keepExistingFileAside();
    setError(std::move(failureText));
  }
  if (loadAbandoned()) {
    runtime->close();
    return;
  }
  finishLoad();
}

void EmulatorSessionModel::finishLoad() {
  // Without a sound output the game plays silently; the screen says so quietly.
  soundMissing = !audio_.start(info_->sampleRate);
  // The scope picks the controller profile of this console. From here the controller's key
  // transitions flow into input_.
  controller_->nativeRoad().attach(profileScope(game_.system),
                                   lifetime.guard([this](const std::vector<ControllerKeyTransition>& transitions) {
                                     input_->applyControllerTransitions(transitions);
                                   }));
  // Set before the steps below because the gates of input_ and slots_ and saveBattery all refuse
  // until it is true.
  isReady_ = true;
  controller_->setAppActive(canRun());
  // The output was started above whatever the run condition, so it is paused here if the window
  // lost focus during the load or the user has muted.
  if (!canRun() || isMuted_) audio_.pause();
  slots_->refreshAvailable();
  startFrameLoop();
  publish();
}

// MARK: Stop

void EmulatorSessionModel::stop() {
  if (stopped) return;
  // Set before the teardown so that canRun is already false and every gate closed while the steps
  // below run.
  stopped = true;
  loadCancellable.cancel();
  // A frame still running in the engine carries the old number, so frameArrived drops it.
  ++frameLoopGeneration;
  scheduler->cancel();
  slots_->stop();
  controller_->hide();
  controller_->setAppActive(false);
  input_->reset();
  // Works although stopped is set, since saveBattery asks only for a store and a ready session. It
  // must come before closeRuntime, or the last progress would be lost.
  saveBattery();
  // The engine closes only once the last battery save has read and written.
  batterySaver->closeRuntime();
  audio_.stop();
  recordValidationEvent("stop");
  publish();
}

// MARK: Run conditions

bool EmulatorSessionModel::canRun() const {
  // Every condition must hold. When one ends, another may still hold the game: regaining focus
  // while paused leaves it paused. isReady_ is not part of this, so callers that need it ask
  // separately.
  return active && desktopWindowFocused && !isPaused_ && !slots_->isBusy() && !audioInterrupted && !stopped;
}

void EmulatorSessionModel::followRunCondition(bool saveWhenHeld) {
  // Keys are dropped on every change, even when the game runs on, because a key released while the
  // window was away might never report its up.
  input_->reset();
  controller_->setAppActive(canRun());
  if (canRun()) {
    startAudio();
  } else {
    audio_.pause();
    if (saveWhenHeld) saveBattery();
  }
}

void EmulatorSessionModel::setDesktopWindowFocused(bool focused) {
  // A repeated value returns early, so it neither drops held keys nor saves the battery again.
  if (focused == desktopWindowFocused) return;
  desktopWindowFocused = focused;
  followRunCondition(true);
  recordValidationEvent(focused ? "windowFocus" : "windowBlur");
  publish();
}

void EmulatorSessionModel::togglePause() {
  // Refused during a save or load, which already holds the game and decides at its end, through
  // canRun, whether it runs again.
  if (!isReady_ || slots_->isBusy()) return;
  isPaused_ = !isPaused_;
  input_->reset();
  controller_->setAppActive(canRun());
  if (isPaused_) {
    audio_.pause();
    saveBattery();
  } else {
    startAudio();
  }
  recordValidationEvent(isPaused_ ? "pause" : "resume");
  publish();
}

void EmulatorSessionModel::setActive(bool value) {
  active = value;
  followRunCondition(true);
  publish();
}

void EmulatorSessionModel::setAudioInterrupted(bool interrupted) {
  audioInterrupted = interrupted;
  input_->reset();
  controller_->setAppActive(canRun());
  // Ending an interruption does not restart sound by itself: if the game is paused or unfocused,
  // sound waits until that condition ends too.
  if (interrupted)
    audio_.pause();
  else if (canRun())
    startAudio();
  publish();
}

void EmulatorSessionModel::toggleMute() {
  isMuted_ = !isMuted_;
  runtime::UserDefaults::standard().setBool(mutedDefaultsKey, isMuted_);
  // Pauses in both directions. Unmuting then goes through startAudio, which resumes only if the
  // game may run.
  audio_.pause();
  if (!isMuted_ && canRun()) startAudio();
  publish();
}

void EmulatorSessionModel::startAudio() {
  // info_ is needed for the sample rate, so a call before the engine has opened does nothing.
  if (isMuted_ || audioInterrupted || stopped || !info_) return;
  // A failure is no reason to hold the game: it plays on silently and asks again later.
  const bool started = (audio_.isStarted() || audio_.start(info_->sampleRate)) && audio_.resume();
  // Publishes only when the result differs from what the screen shows. With soundMissing false and
  // started true, nothing changed and it returns; with started false, the flag turns true and
  // views redraw.
  if (started == !soundMissing) return;
  soundMissing = !started;
  publish();
}

void EmulatorSessionModel::saveBattery() {
  // Until the load has finished, the engine may not hold the battery memory from the file yet, and
  // saving then could replace good data with an empty one.
  if (!store_ || !isReady_) return;
  batterySaver->save(*store_);
}

// MARK: Frame loop

void EmulatorSessionModel::startFrameLoop() {
  if (!info_) return;
  loopFps = info_->fps;
  frameInterval = EmulatorFrameTiming::interval(loopFps);
  // Each loop gets a new number that its ticks carry along, so ticks of an earlier loop end
  // themselves instead of running beside this one.
  const std::uint64_t generation = ++frameLoopGeneration;
  const double deadline = scheduler->now();
  scheduler->scheduleAt(deadline, [this, generation, deadline] { tick(generation, deadline); });
}

void EmulatorSessionModel::tick(std::uint64_t generation, double deadline) {
  if (generation != frameLoopGeneration || stopped) return;
  // A held game keeps ticking without running frames. That is why no resume path has to restart
  // the loop.
  if (!canRun()) return scheduleNextTick(generation, deadline);
  // Turbo follows emulated time: one core frame per frame, whatever the tick rate.
  controller_->nativeRoad().advanceTurbo(1 / loopFps);
  // The next tick is not scheduled here but in frameArrived, so a slow frame delays the loop
  // instead of piling up requests.
  runtime->runFrame(validation,
                    lifetime.guard([this, generation, deadline](EmulatorRuntime::Result<EmulatorFrame> frame) {
                      frameArrived(generation, deadline, std::move(frame));
                    }));
}

void EmulatorSessionModel::frameArrived(std::uint64_t generation, double deadline,
                                        EmulatorRuntime::Result<EmulatorFrame> frame) {
  // A stop while the frame ran drops it whole.
  if (generation != frameLoopGeneration || stopped) return;
  // A failed frame pauses the game but keeps the loop alive, so togglePause can try again.
  if (!frame) {
    handleFrameFailure(frame.error());
    return scheduleNextTick(generation, deadline);
  }
  image_ = EmulatorPicture{std::move(frame->pixels), frame->width, frame->height, frame->format};
  // Must precede the interval checks below, which use the new frame count. It starts them at 1 for
  // the first frame, so none of them fires on a count of 0.
  counters_.count(*frame);
  // While muted the samples are dropped, not stored, so unmuting does not play old sound.
  if (!isMuted_) audio_.enqueue(frame->samples);
  events_.imageChanged.emit();
  if (validation && counters_.frames() % validationFrameEventInterval == 0) recordValidationEvent("frame");
  if (counters_.frames() % batterySaveFrameInterval == 0) saveBattery();
  if (soundMissing && counters_.frames() % soundRetryFrameInterval == 0) startAudio();
  scheduleNextTick(generation, deadline);
}

void EmulatorSessionModel::handleFrameFailure(EmulatorFailure failure) {
  // Assigned directly instead of through setError, so the views are told once, after the pause has
  // taken effect as well.
  error_ = localizedDescription(failure);
  isPaused_ = true;
  input_->reset();
  controller_->setAppActive(false);
  audio_.pause();
  publish();
}

void EmulatorSessionModel::scheduleNextTick(std::uint64_t generation, double deadline) {
  if (generation != frameLoopGeneration || stopped) return;
  const double next = EmulatorFrameTiming::nextDeadline(deadline, frameInterval, scheduler->now());
  // The chosen deadline travels with the tick and becomes the base for the one after it, whether a
  // frame ran or the game was held.
  scheduler->scheduleAt(next, [this, generation, next] { tick(generation, next); });
}

// MARK: Save slots

void EmulatorSessionModel::slotOperationStarted() {
  input_->reset();
  // Passes false outright rather than canRun(), since the controller must be off for the whole
  // operation whatever the other conditions say.
  controller_->setAppActive(false);
  audio_.pause();
  publish();
}

void EmulatorSessionModel::slotOperationEnded(std::optional<std::string> failureText) {
  // Success leaves an earlier error text in place; only a new failure replaces it.
  if (failureText) error_ = std::move(failureText);
  // An operation can end after the session stopped. Controller and sound must then stay off, and
  // only the views are told.
  if (!stopped) {
    controller_->setAppActive(canRun());
    if (canRun()) startAudio();
  }
  publish();
}

// MARK: Validation report

EmulatorValidationSnapshot EmulatorSessionModel::validationSnapshot(std::string_view event) const {
  EmulatorValidationSnapshot snapshot;
  snapshot.system = game_.system;
  // Needs a store, which recordValidationEvent checks before it calls this.
  snapshot.romSHA256 = store_->romHash;
  snapshot.core = store_->coreVersion;
  snapshot.event = std::string(event);
  snapshot.frames = counters_.frames();
  if (info_) snapshot.nominalFPS = info_->fps;
  snapshot.nonzeroAudioSamples = counters_.audibleSamples();
  snapshot.keyDowns = input_->downs();
  snapshot.keyUps = input_->ups();
  snapshot.heldMask = input_->keyMask();
  snapshot.sampledMasks = counters_.sampledMaskCounts();
  snapshot.recentInputSamples = counters_.recentInputSamples();
  snapshot.availableSlots = slots_->available();
  snapshot.ready = isReady_;
  snapshot.paused = isPaused_;
  snapshot.audioMuted = isMuted_;
  snapshot.audioScheduledFrames = audio_.scheduledFrames();
  snapshot.audioPlayedBuffers = audio_.playedBuffers();
  return snapshot;
}

void EmulatorSessionModel::recordValidationEvent(std::string_view event) {
  // Events before the engine has opened, such as an early focus change, are not recorded, as there
  // is no ROM hash or core version to report yet.
  if (!validation || !store_) return;
  EmulatorValidationReport::write(validationSnapshot(event));
}

} // namespace emulator
