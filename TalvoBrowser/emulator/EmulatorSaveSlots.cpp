/*
 * Saves and loads emulator states in numbered slots, one operation at a time, and reports progress
 * through signals. perform sets busy and hands the operation a callback that clears it, so save
 * and load must call done on failure as well as success. Saving takes the state from the runtime
 * and then writes it in the background; loading reads the file in the background and then gives
 * the state to the runtime.
 */
#include "emulator/EmulatorSaveSlots.h"

#include "emulator/EmulatorRuntime.h"
#include "language/AppLanguage.h"
#include "runtime/BackgroundWork.h"

#include <filesystem>

namespace emulator {

EmulatorSaveSlots::EmulatorSaveSlots(EmulatorRuntime& runtime, const std::optional<EmulatorSaveStore>& store,
                                     Gate mayOperate, sigc::signal<void()>& changed)
    : runtime(runtime), store(store), mayOperate(std::move(mayOperate)), changed(changed) {}

void EmulatorSaveSlots::select(Slot slot) {
  if (slot == selected_) return;
  selected_ = slot;
  changed.emit();
}

void EmulatorSaveSlots::refreshAvailable() {
  std::set<Slot> taken;
  // Without a store the loop does not run and no slot counts as taken. slotCount is itself a valid
  // slot.
  for (Slot slot = firstSlot; store && slot <= EmulatorSaveStore::slotCount; ++slot) {
    const auto url = store->fileURL(slot);
    std::error_code ignored;
    // With an error code, exists returns false instead of throwing, so a slot that cannot be
    // examined counts as free.
    if (url && std::filesystem::exists(*url, ignored)) taken.insert(slot);
  }
  available_ = std::move(taken);
  changed.emit();
}

void EmulatorSaveSlots::perform(Operation operation) {
  // A refused call is dropped without a signal.
  if (!mayOperate() || busy) return;
  // Set before operationStarted, so a handler that asks for another operation is refused.
  busy = true;
  operationStarted.emit();
  operation(lifetime.guard([this](std::optional<std::string> failureText) {
    // Cleared before operationEnded, so a handler may start the next operation.
    busy = false;
    operationEnded.emit(std::move(failureText));
  }));
}

void EmulatorSaveSlots::save(Slot slot, OperationDone done) {
  if (!store) return done(localizedDescription(EmulatorFailure::coreFailed));
  // The callback keeps its own copy of the store, so the write does not depend on the shared
  // optional staying filled.
  runtime.saveState(lifetime.guard([this, store = *store, slot, done](EmulatorRuntime::Result<EmulatorBytes> state) {
    if (!state) return done(localizedDescription(state.error()));
    runtime::runInBackground([store, slot, state = std::move(*state)] { return store.write(state, slot); },
                             lifetime.guard([this, done](std::expected<void, EmulatorSaveError> written) {
                               if (!written) return done(localizedWriteFailure(written.error()));
                               showStatus(l10nKey("emulator.saved"));
                               // The new file exists by now, so the scan finds this slot taken.
                               refreshAvailable();
                               stateWritten.emit("save");
                               done(std::nullopt);
                             }));
  }));
}

void EmulatorSaveSlots::load(Slot slot, OperationDone done) {
  if (!store) return done(localizedDescription(EmulatorFailure::coreFailed));
  runtime::runInBackground([store = *store, slot] { return store.read(slot); },
                           lifetime.guard([this, done](std::expected<EmulatorBytes, EmulatorSaveError> state) {
                             if (!state) return done(localizedDescription(state.error()));
                             // The running game is not touched until the file has been read in
                             // full; a failed read ends above.
                             runtime.loadState(std::move(*state),
                                               lifetime.guard([this, done](EmulatorRuntime::Result<void> loaded) {
                                                 if (!loaded) return done(localizedDescription(loaded.error()));
                                                 showStatus(l10nKey("emulator.loaded"));
                                                 stateWritten.emit("load");
                                                 done(std::nullopt);
                                               }));
                           }));
}

void EmulatorSaveSlots::saveSelected() {
  // Fixed before perform emits operationStarted, so a handler that selects another slot does not
  // redirect the save.
  const Slot slot = selected_;
  perform([this, slot](OperationDone done) { save(slot, std::move(done)); });
}

void EmulatorSaveSlots::loadSelected() {
  const Slot slot = selected_;
  perform([this, slot](OperationDone done) { load(slot, std::move(done)); });
}

void EmulatorSaveSlots::showStatus(std::string_view key) {
  // An earlier message's timer would otherwise clear this one too soon.
  statusTimer.cancel();
  status_ = AppLanguage::localized(key);
  statusTimer = runtime::runAfter(statusDuration, [this] {
    status_.reset();
    changed.emit();
  });
  changed.emit();
}

} // namespace emulator
