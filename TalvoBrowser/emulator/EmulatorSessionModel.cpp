#include "emulator/EmulatorSessionModel.h"

#include "emulator/EmulatorFrameTiming.h"
#include "emulator/EmulatorValidationMode.h"
#include "language/AppLanguage.h"
#include "runtime/BackgroundWork.h"
#include "runtime/UserDefaults.h"

#include <algorithm>
#include <bit>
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

std::uint32_t maskBit(ControllerConsoleButton button) {
  using B = ControllerConsoleButton;
  switch (button) {
  case B::up: return EmulatorKeyMask::up;
  case B::down: return EmulatorKeyMask::down;
  case B::left: return EmulatorKeyMask::left;
  case B::right: return EmulatorKeyMask::right;
  case B::a: return EmulatorKeyMask::a;
  case B::b: return EmulatorKeyMask::b;
  case B::l: return EmulatorKeyMask::l;
  case B::r: return EmulatorKeyMask::r;
  case B::start: return EmulatorKeyMask::start;
  case B::select: return EmulatorKeyMask::select;
  }
  return 0;
}

std::string romReadFailureText(const EmulatorROMError& error) {
  if (const auto* failure = std::get_if<EmulatorFailure>(&error)) return localizedDescription(*failure);
  // A file the system would not hand over is, to the user, no readable game.
  return localizedDescription(EmulatorFailure::invalidROM);
}

} // namespace

struct EmulatorSessionModel::LoadedROM {
  std::expected<EmulatorBytes, EmulatorROMError> rom;
  std::string hash; // SHA-256 of the ROM, hashed on the worker beside the read
};

EmulatorSessionModel::EmulatorSessionModel(EmulatorGame game, Options options)
    : game_(std::move(game)), profileStore(std::make_unique<ControllerProfileStore>()),
      controller_(std::make_unique<VirtualControllerSessionModel>(*profileStore, runtime::UserDefaults::standard())),
      runtime(EmulatorRuntime::create(options.engine ? *options.engine : GrivloEngine::grivlo())),
      scheduler(options.tickScheduler ? std::move(options.tickScheduler) : makeMainLoopTickScheduler()),
      saveRoot(options.saveRoot.value_or(EmulatorSaveStore::defaultRoot())),
      isMuted_(runtime::UserDefaults::standard().boolValue(mutedDefaultsKey, false)),
      validation(options.validationEnabled.value_or(EmulatorValidationMode::isEnabled())) {
  batterySaver = EmulatorBatterySaver::create(runtime, lifetime.guard([this](std::string text) { setError(text); }));
  // Views that watch the session also redraw for its controller.
  controllerConnection = controller_->signalChanged().connect([this] { publish(); });
}

EmulatorSessionModel::~EmulatorSessionModel() {
  lifetime.end();
  controllerConnection.reset();
  loadCancellable.cancel();
}

void EmulatorSessionModel::setError(std::optional<std::string> text) {
  error_ = std::move(text);
  publish();
}

void EmulatorSessionModel::setSelectedSlot(Slot slot) {
  if (slot == selectedSlot_) return;
  selectedSlot_ = slot;
  publish();
}

// MARK: Load

void EmulatorSessionModel::start() {
  if (loadStarted || isReady_ || stopped) return;
  loadStarted = true;
  controller_->setLanguageTag(
      AppLanguage::resolvedTag(AppLanguage::storedTag(), AppLanguage::systemPreferredLanguages()));
  runtime::runInBackground(
      [game = game_]() -> LoadedROM {
        auto rom = game.readROM();
        std::string hash = rom ? EmulatorSaveStore::hexString(EmulatorSaveStore::sha256(*rom)) : std::string();
        return {std::move(rom), std::move(hash)};
      },
      lifetime.guard([this](LoadedROM loaded) { readLoaded(std::move(loaded)); }), loadCancellable);
}

bool EmulatorSessionModel::loadAbandoned() const { return stopped || loadCancellable.isCancelled(); }

void EmulatorSessionModel::readLoaded(LoadedROM loaded) {
  if (!loaded.rom) {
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
  if (loadAbandoned()) {
    runtime->close();
    return;
  }
  info_ = *opened;
  displayAspectRatio_ = opened->aspectRatio;
  store_ = EmulatorSaveStore{game_.system, romHash, opened->version, saveRoot};

  runtime::runInBackground([store = *store_] { return store.read(std::nullopt); },
                           lifetime.guard([this](std::expected<EmulatorBytes, EmulatorSaveError> battery) {
                             if (!battery) {
                               const auto* failure = std::get_if<EmulatorFailure>(&battery.error());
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
  if (!audio_.start(info_->sampleRate)) error_ = localizedDescription(EmulatorFailure::audioFailed);
  controller_->nativeRoad().attach(profileScope(game_.system),
                                   lifetime.guard([this](const std::vector<ControllerKeyTransition>& transitions) {
                                     applyControllerTransitions(transitions);
                                   }));
  isReady_ = true;
  controller_->setAppActive(canRun());
  if (!canRun() || isMuted_) audio_.pause();
  refreshAvailableSlots();
  startFrameLoop();
  publish();
}

void EmulatorSessionModel::refreshAvailableSlots() {
  std::set<Slot> taken;
  for (Slot slot = firstSlot; store_ && slot <= EmulatorSaveStore::slotCount; ++slot) {
    const auto url = store_->fileURL(slot);
    std::error_code ignored;
    if (url && std::filesystem::exists(*url, ignored)) taken.insert(slot);
  }
  availableSlots_ = std::move(taken);
  publish();
}

// MARK: Input

void EmulatorSessionModel::applyControllerTransitions(const std::vector<ControllerKeyTransition>& transitions) {
  for (const auto& transition : transitions) {
    const auto button = ControllerKey{transition.code, transition.key, transition.location}.consoleButton();
    if (!button) continue;
    if (transition.kind == ControllerKeyTransition::Kind::down) {
      virtualControllerMask_ |= maskBit(*button);
      ++inputDowns_;
    } else {
      virtualControllerMask_ &= ~maskBit(*button);
      ++inputUps_;
    }
  }
  applyKeyMask();
}

void EmulatorSessionModel::setDesktopInputMask(std::uint32_t mask) {
  const std::uint32_t effective = canRun() && isReady_ && !stopped ? mask : 0;
  if (effective == desktopInputMask_) return;
  inputDowns_ += std::popcount(effective & ~desktopInputMask_);
  inputUps_ += std::popcount(desktopInputMask_ & ~effective);
  desktopInputMask_ = effective;
  applyKeyMask();
}

void EmulatorSessionModel::applyKeyMask() {
  keyMask_ = virtualControllerMask_ | desktopInputMask_;
  runtime->setKeys(keyMask_);
}

void EmulatorSessionModel::resetInputs() {
  controller_->releaseAll(ControllerReleaseReason::rotation, "rotation");
  controller_->beginSessionIfPossible();
  virtualControllerMask_ = 0;
  desktopInputMask_ = 0;
  keyMask_ = 0;
  runtime->setKeys(0);
  ++desktopInputReset_;
  publish();
}

// MARK: Stop

void EmulatorSessionModel::stop() {
  if (stopped) return;
  stopped = true;
  loadCancellable.cancel();
  ++frameLoopGeneration;
  scheduler->cancel();
  statusTimer.cancel();
  controller_->hide();
  controller_->setAppActive(false);
  resetInputs();
  saveBattery();
  // The engine closes only once the last battery save has read and written.
  batterySaver->closeRuntime();
  audio_.stop();
  recordValidationEvent("stop");
  publish();
}

// MARK: Run conditions

bool EmulatorSessionModel::canRun() const {
  return active && desktopWindowFocused && !isPaused_ && !isBusy_ && !audioInterrupted && !stopped;
}

void EmulatorSessionModel::followRunCondition(bool saveWhenHeld) {
  resetInputs();
  controller_->setAppActive(canRun());
  if (canRun()) {
    startAudio();
  } else {
    audio_.pause();
    if (saveWhenHeld) saveBattery();
  }
}

void EmulatorSessionModel::setDesktopWindowFocused(bool focused) {
  if (focused == desktopWindowFocused) return;
  desktopWindowFocused = focused;
  followRunCondition(true);
  recordValidationEvent(focused ? "windowFocus" : "windowBlur");
  publish();
}

void EmulatorSessionModel::togglePause() {
  if (!isReady_ || isBusy_) return;
  isPaused_ = !isPaused_;
  resetInputs();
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
  resetInputs();
  controller_->setAppActive(canRun());
  if (interrupted)
    audio_.pause();
  else if (canRun())
    startAudio();
  publish();
}

void EmulatorSessionModel::toggleMute() {
  isMuted_ = !isMuted_;
  runtime::UserDefaults::standard().setBool(mutedDefaultsKey, isMuted_);
  audio_.pause();
  if (!isMuted_ && canRun()) startAudio();
  publish();
}

void EmulatorSessionModel::startAudio() {
  if (isMuted_ || audioInterrupted || stopped) return;
  if (!audio_.isStarted() && info_) {
    if (!audio_.start(info_->sampleRate)) {
      setError(localizedDescription(EmulatorFailure::audioFailed));
      return;
    }
  }
  if (!audio_.resume()) setError(localizedDescription(EmulatorFailure::audioFailed));
}

void EmulatorSessionModel::saveBattery() {
  if (!store_ || !isReady_) return;
  batterySaver->save(*store_);
}

// MARK: Frame loop

void EmulatorSessionModel::startFrameLoop() {
  if (!info_) return;
  loopFps = info_->fps;
  frameInterval = EmulatorFrameTiming::interval(loopFps);
  const std::uint64_t generation = ++frameLoopGeneration;
  scheduler->scheduleAt(scheduler->now(), [this, generation] { tick(generation); });
}

void EmulatorSessionModel::tick(std::uint64_t generation) {
  if (generation != frameLoopGeneration || stopped) return;
  const double tickStart = scheduler->now();
  if (!canRun()) return scheduleNextTick(generation, tickStart);
  // Turbo follows emulated time: one core frame per frame, whatever the tick rate.
  controller_->nativeRoad().advanceTurbo(1 / loopFps);
  runtime->runFrame(validation,
                    lifetime.guard([this, generation, tickStart](EmulatorRuntime::Result<EmulatorFrame> frame) {
                      frameArrived(generation, tickStart, std::move(frame));
                    }));
}

void EmulatorSessionModel::frameArrived(std::uint64_t generation, double tickStart,
                                        EmulatorRuntime::Result<EmulatorFrame> frame) {
  // A stop while the frame ran drops it whole.
  if (generation != frameLoopGeneration || stopped) return;
  if (!frame) {
    handleFrameFailure(frame.error());
    return scheduleNextTick(generation, tickStart);
  }
  image_ = EmulatorPicture{std::move(frame->pixels), frame->width, frame->height, frame->format};
  ++frames_;
  if (validation && frame->inputSystemUptime) {
    ++sampledMaskCounts_[frame->inputMask];
    if (recentInputSamples_.size() >= EmulatorValidationReport::recentSampleLimit)
      recentInputSamples_.erase(recentInputSamples_.begin());
    recentInputSamples_.push_back({frames_, frame->inputMask, *frame->inputSystemUptime});
  }
  audibleSamples_ += std::count_if(frame->samples.begin(), frame->samples.end(), [](std::int16_t v) { return v != 0; });
  if (!isMuted_) audio_.enqueue(frame->samples);
  imageChanged.emit();
  if (validation && frames_ % validationFrameEventInterval == 0) recordValidationEvent("frame");
  if (frames_ % batterySaveFrameInterval == 0) saveBattery();
  scheduleNextTick(generation, tickStart);
}

void EmulatorSessionModel::handleFrameFailure(EmulatorFailure failure) {
  error_ = localizedDescription(failure);
  isPaused_ = true;
  resetInputs();
  controller_->setAppActive(false);
  audio_.pause();
  publish();
}

void EmulatorSessionModel::scheduleNextTick(std::uint64_t generation, double tickStart) {
  if (generation != frameLoopGeneration || stopped) return;
  const double now = scheduler->now();
  const double deadline = now + EmulatorFrameTiming::sleepAfter(frameInterval, now - tickStart);
  scheduler->scheduleAt(deadline, [this, generation] { tick(generation); });
}

// MARK: Save slots

void EmulatorSessionModel::performBusyOperation(BusyOperation operation) {
  if (!isReady_ || isBusy_ || stopped) return;
  isBusy_ = true;
  resetInputs();
  controller_->setAppActive(false);
  audio_.pause();
  publish();
  operation(lifetime.guard([this](std::optional<std::string> failureText) {
    if (failureText) error_ = std::move(failureText);
    isBusy_ = false;
    if (!stopped) {
      controller_->setAppActive(canRun());
      if (canRun()) startAudio();
    }
    publish();
  }));
}

void EmulatorSessionModel::saveState(Slot slot, OperationDone done) {
  if (!store_) return done(localizedDescription(EmulatorFailure::coreFailed));
  runtime->saveState(lifetime.guard([this, store = *store_, slot, done](EmulatorRuntime::Result<EmulatorBytes> state) {
    if (!state) return done(localizedDescription(state.error()));
    runtime::runInBackground([store, slot, state = std::move(*state)] { return store.write(state, slot); },
                             lifetime.guard([this, done](std::expected<void, EmulatorSaveError> written) {
                               if (!written) return done(localizedWriteFailure(written.error()));
                               setStatus(l10nKey("emulator.saved"));
                               refreshAvailableSlots();
                               recordValidationEvent("save");
                               done(std::nullopt);
                             }));
  }));
}

void EmulatorSessionModel::loadState(Slot slot, OperationDone done) {
  if (!store_) return done(localizedDescription(EmulatorFailure::coreFailed));
  runtime::runInBackground([store = *store_, slot] { return store.read(slot); },
                           lifetime.guard([this, done](std::expected<EmulatorBytes, EmulatorSaveError> state) {
                             if (!state) return done(localizedDescription(state.error()));
                             runtime->loadState(std::move(*state),
                                                lifetime.guard([this, done](EmulatorRuntime::Result<void> loaded) {
                                                  if (!loaded) return done(localizedDescription(loaded.error()));
                                                  setStatus(l10nKey("emulator.loaded"));
                                                  recordValidationEvent("load");
                                                  done(std::nullopt);
                                                }));
                           }));
}

void EmulatorSessionModel::saveSelectedSlot() {
  const Slot slot = selectedSlot_;
  performBusyOperation([this, slot](OperationDone done) { saveState(slot, std::move(done)); });
}

void EmulatorSessionModel::loadSelectedSlot() {
  const Slot slot = selectedSlot_;
  performBusyOperation([this, slot](OperationDone done) { loadState(slot, std::move(done)); });
}

void EmulatorSessionModel::setStatus(std::string_view key) {
  statusTimer.cancel();
  status_ = AppLanguage::localized(key);
  statusTimer = runtime::runAfter(statusDuration, [this] {
    status_.reset();
    publish();
  });
  publish();
}

// MARK: Validation report

EmulatorValidationSnapshot EmulatorSessionModel::validationSnapshot(std::string_view event) const {
  EmulatorValidationSnapshot snapshot;
  snapshot.system = game_.system;
  snapshot.romSHA256 = store_->romHash;
  snapshot.core = store_->coreVersion;
  snapshot.event = std::string(event);
  snapshot.frames = frames_;
  if (info_) snapshot.nominalFPS = info_->fps;
  snapshot.nonzeroAudioSamples = audibleSamples_;
  snapshot.keyDowns = inputDowns_;
  snapshot.keyUps = inputUps_;
  snapshot.heldMask = keyMask_;
  snapshot.sampledMasks = sampledMaskCounts_;
  snapshot.recentInputSamples = recentInputSamples_;
  snapshot.availableSlots = availableSlots_;
  snapshot.ready = isReady_;
  snapshot.paused = isPaused_;
  snapshot.audioMuted = isMuted_;
  snapshot.audioScheduledFrames = audio_.scheduledFrames();
  snapshot.audioPlayedBuffers = audio_.playedBuffers();
  return snapshot;
}

void EmulatorSessionModel::recordValidationEvent(std::string_view event) {
  if (!validation || !store_) return;
  EmulatorValidationReport::write(validationSnapshot(event));
}

} // namespace emulator
