/*
 * Chooses a store for a browsing mode and clears website data through the backend. Clearing turns
 * a selection into engine type bits, then either clears the whole persistent store or lists its
 * records, keeps those that match the host and removes them. CompletionOnce carries the caller's
 * completion through these steps, so success, failure and a dropped request all end in one call.
 * The callbacks hold the backend and store themselves and never the policy, which may be gone
 * before the engine answers.
 */
#include "Sorvane/WebsiteDataStorePolicy.h"

#include "Sorvane/EngineWebsiteDataBackend.h"
#include "Sorvane/WebsiteHostMatching.h"

#include "runtime/MainLoop.h"

#include <glib.h>

#include <utility>

namespace sorvane {

namespace {

// Runs the completion later on the main loop, never inside the engine's handler. Not at idle priority:
// while a spinner animates on a slow machine the window's redraws are always due and would hold it forever.
void scheduleOnMainThread(WebsiteDataClearCompletion completion, WebsiteDataClearOutcome outcome) {
  runtime::postToMainLoop([completion = std::move(completion), outcome = std::move(outcome)] { completion(outcome); });
}

void logFailure(const WebsiteDataClearOutcome& outcome) {
  if (!outcome)
    g_warning("Clearing website data failed (%s): %s", std::string(toRaw(outcome.error().error)).c_str(),
              outcome.error().engineMessage.c_str());
}

// Hands the outcome to the completion once, later on the main loop. Copies
// share one state: the first call wins, and if every copy goes without a call
// (the engine dropped its handler) the completion hears of it as a failure.
class CompletionOnce {
public:
  explicit CompletionOnce(WebsiteDataClearCompletion completion)
      : state(std::make_shared<State>(std::move(completion))) {}

  void operator()(WebsiteDataClearOutcome outcome) const { state->finish(std::move(outcome)); }

private:
  struct State {
    explicit State(WebsiteDataClearCompletion completion) : completion(std::move(completion)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    // Runs when the last copy goes. If finish has already run, completion is empty and this does
    // nothing; otherwise the caller hears abandoned.
    ~State() { finish(std::unexpected(WebsiteDataClearFailure{WebsiteDataClearError::abandoned, {}})); }

    void finish(WebsiteDataClearOutcome outcome) {
      // An empty completion marks the outcome as delivered; the exchange below empties it, so
      // later calls return here.
      if (!completion) return;
      logFailure(outcome);
      scheduleOnMainThread(std::exchange(completion, nullptr), std::move(outcome));
    }

    WebsiteDataClearCompletion completion;
  };
  std::shared_ptr<State> state;
};

} // namespace

WebsiteDataStorePolicy::WebsiteDataStorePolicy() : WebsiteDataStorePolicy(EngineWebsiteDataBackend::shared()) {}

WebsiteDataStorePolicy::WebsiteDataStorePolicy(std::shared_ptr<WebsiteDataBackend> backend)
    : backend(std::move(backend)) {}

std::shared_ptr<WebsiteDataStore> WebsiteDataStorePolicy::dataStore(const BrowsingMode& mode) {
  const auto& id = mode.privateSessionID();
  if (!id) return backend->defaultStore();
  auto found = privateStores.find(*id);
  // Pages of the same private session must get the same store to share their data.
  if (found != privateStores.end()) return found->second;
  auto store = backend->makeNonPersistentStore();
  privateStores.emplace(*id, store);
  return store;
}

bool WebsiteDataStorePolicy::hasPrivateSession(const foundation::UUID& id) const { return privateStores.contains(id); }

// An unknown or already ended id is ignored. Nobody waits for the removal, so a failure is only
// logged.
void WebsiteDataStorePolicy::endPrivateSession(const foundation::UUID& id) {
  auto found = privateStores.find(id);
  if (found == privateStores.end()) return;
  // Taken out of the map before the removal starts, so a later dataStore call with this id makes a
  // fresh store instead of returning the one being emptied.
  auto store = std::move(found->second);
  privateStores.erase(found);
  backend->removeAllData(store, backend->allTypes(), [](WebsiteDataClearOutcome outcome) { logFailure(outcome); });
}

WebsiteDataTypes WebsiteDataStorePolicy::dataTypes(StandardWebsiteDataSelection selection) const {
  WebsiteDataTypes types = 0;
  if (selection.contains(StandardWebsiteDataSelection::cache)) types |= backend->cacheTypes();
  // Site data is whatever is left without the caches: if all were 0b111 and the caches 0b011, this
  // would add 0b100. Selecting both gives the union, and an empty selection gives 0.
  if (selection.contains(StandardWebsiteDataSelection::siteData)) types |= backend->allTypes() & ~backend->cacheTypes();
  return types;
}

void WebsiteDataStorePolicy::clearStandardData(const std::optional<std::string>& host,
                                               StandardWebsiteDataSelection selection,
                                               WebsiteDataClearCompletion completion) {
  auto store = backend->defaultStore();
  const WebsiteDataTypes types = dataTypes(selection);
  if (types == 0) {
    // Runs inside this call, unlike the other paths, which post the completion to the main loop.
    if (completion) completion({});
    return;
  }
  // CompletionOnce takes an empty completion as already called and would skip the failure log, so
  // a missing one is replaced by a function that does nothing.
  if (!completion) completion = [](WebsiteDataClearOutcome) {};
  CompletionOnce done(std::move(completion));
  if (!host) {
    backend->removeAllData(store, types, done);
    return;
  }
  // The host is normalised once here, and each record name as it is compared. The captured done
  // keeps the completion pending until the handler is called or dropped.
  backend->fetchRecords(
      store, types,
      [backend = backend, store, types, wanted = normalizedLowercase(*host), done](WebsiteDataRecordsOutcome fetched) {
        if (!fetched) {
          done(std::unexpected(std::move(fetched.error())));
          return;
        }
        std::vector<WebsiteDataRecord> matching;
        for (auto& record : *fetched) {
          if (recordNameMatchesHost(normalizedLowercase(record.displayName), wanted))
            matching.push_back(std::move(record));
        }
        // A host without stored data counts as cleared, and the engine is not asked to remove
        // anything.
        if (matching.empty()) {
          done({});
          return;
        }
        backend->removeRecords(store, types, matching, done);
      });
}

} // namespace sorvane
