#pragma once
// Compiles the settings into the content-rule list on a worker thread. While a
// compile runs, new requests only replace the waiting state, so a burst of
// changes costs one compile of the latest settings and one hand-over to the
// pages. Main thread only; results arrive on the main loop.
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>

#include "contentblocking/AdBlockState.h"
#include "runtime/Cancellable.h"

class AdBlockRuleCompileQueue {
public:
  // The compiled list, shared on its way to every page (null: no rules).
  using RuleList = std::shared_ptr<const std::string>;

  AdBlockRuleCompileQueue() = default;
  // Drops the compile that may be running; its result is never delivered.
  ~AdBlockRuleCompileQueue();
  AdBlockRuleCompileQueue(const AdBlockRuleCompileQueue&) = delete;
  AdBlockRuleCompileQueue& operator=(const AdBlockRuleCompileQueue&) = delete;

  // reload: whether the pages should reload with the new rules; requests
  // merged into one compile reload when any of them asked to.
  void request(AdBlockState state, bool reload);

  bool isCompiling() const { return running; }
  std::size_t compileCount() const { return compiles; }

  // Once per finished compile of the latest state: the rule list (null for
  // no rules) and the merged reload flag.
  sigc::signal<void(const RuleList&, bool)>& signalCompiled() { return compiled; }

private:
  void startNext();

  std::optional<AdBlockState> waiting;
  bool waitingReload = false;
  bool running = false;
  std::size_t compiles = 0;
  runtime::Cancellable cancellable;
  sigc::signal<void(const RuleList&, bool)> compiled;
};
