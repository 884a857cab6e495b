#pragma once
// A game session's save slots: the one chosen, the ones that hold a state, and
// one save or load at a time, during which the game holds (busy). A finished
// save or load shows its word in status() for a while. Main thread only.
#include <sigc++/signal.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "emulator/EmulatorSaveStore.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

namespace emulator {

class EmulatorRuntime;

class EmulatorSaveSlots final {
public:
  using Slot = EmulatorSaveStore::Slot;
  static constexpr Slot firstSlot = 1;
  static constexpr std::chrono::milliseconds statusDuration{2000};

  // Whether the session may save or load now (ready, not stopped).
  using Gate = std::function<bool()>;

  // The store is the session's: none until its game's engine opened.
  EmulatorSaveSlots(EmulatorRuntime& runtime, const std::optional<EmulatorSaveStore>& store, Gate mayOperate,
                    sigc::signal<void()>& changed);

  // The game holds from here until operationEnded.
  sigc::signal<void()> operationStarted;
  // The failure text to show, none on success.
  sigc::signal<void(std::optional<std::string>)> operationEnded;
  // A state was saved ("save") or loaded ("load").
  sigc::signal<void(std::string_view)> stateWritten;

  Slot selected() const { return selected_; }
  void select(Slot slot);
  const std::set<Slot>& available() const { return available_; }
  // Reads which slots hold a state from the files.
  void refreshAvailable();
  bool isBusy() const { return busy; }
  const std::optional<std::string>& status() const { return status_; }

  // The controls' save and load: the selected slot, read at the press; refused
  // unless the session may operate and no other operation runs.
  void saveSelected();
  void loadSelected();
  // The session stopped: the status shown stays as it is.
  void stop() { statusTimer.cancel(); }

private:
  using OperationDone = std::function<void(std::optional<std::string> failureText)>;
  using Operation = std::function<void(OperationDone done)>;
  void perform(Operation operation);
  void save(Slot slot, OperationDone done);
  void load(Slot slot, OperationDone done);
  void showStatus(std::string_view key);

  EmulatorRuntime& runtime;
  const std::optional<EmulatorSaveStore>& store;
  Gate mayOperate;
  sigc::signal<void()>& changed;
  Slot selected_ = firstSlot;
  std::set<Slot> available_;
  bool busy = false;
  std::optional<std::string> status_;
  runtime::SourceHandle statusTimer;
  runtime::LifetimeToken lifetime;
};

} // namespace emulator
