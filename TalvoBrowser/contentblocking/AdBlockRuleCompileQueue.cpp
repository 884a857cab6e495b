/*
 * request() stores the newest state and starts a compile if none runs; startNext() moves that
 * state to a worker, whose completion callback either starts over with a newer state or emits the
 * list.
 */
#include "contentblocking/AdBlockRuleCompileQueue.h"

#include "contentblocking/AdBlockRuleCompiler.h"
#include "runtime/BackgroundWork.h"

// The completion callback captures this, so it must not run after destruction.
AdBlockRuleCompileQueue::~AdBlockRuleCompileQueue() { cancellable.cancel(); }

void AdBlockRuleCompileQueue::request(AdBlockState state, bool reload) {
  waiting = std::move(state);
  waitingReload = waitingReload || reload;
  if (!running) startNext();
}

void AdBlockRuleCompileQueue::startNext() {
  running = true;
  // Both callers make sure that waiting holds a state.
  AdBlockState state = std::move(*waiting);
  waiting.reset();
  const bool reload = std::exchange(waitingReload, false);
  ++compiles;
  runtime::runInBackground(
      [state = std::move(state)]() -> RuleList {
        auto rules = AdBlockRuleCompiler::compile(state);
        return rules ? std::make_shared<const std::string>(std::move(*rules)) : nullptr;
      },
      [this, reload](RuleList rules) {
        // Cleared before the signal, so a handler that calls request() starts a new compile at
        // once.
        running = false;
        if (waiting) {
          // Settings changed meanwhile: this list is already stale.
          waitingReload = waitingReload || reload;
          startNext();
          return;
        }
        compiled.emit(rules, reload);
      },
      cancellable);
}
