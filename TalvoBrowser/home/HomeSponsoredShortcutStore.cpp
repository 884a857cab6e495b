/*
 * Decides whether the stored answer still serves or a new one has to be fetched. shortcuts()
 * answers from the cache record while it is fresh or a recent failure holds further requests back;
 * otherwise it goes through refresh(), where callers of one language group share a running fetch.
 * A good result is merged with the held entries, saved, and clears the failure record; a failed
 * one is recorded and answered from what the cache still allows. The cache and failure records
 * have one key each in the user defaults, with the group stored inside, so writing for one group
 * replaces the record of the other.
 */
#include "home/HomeSponsoredShortcutStore.h"

#include <nlohmann/json.hpp>

#include "home/HomeShortcutCatalog.h"
#include "home/HomeSponsoredShortcutService.h"
#include "runtime/UserDefaults.h"

namespace {

using nlohmann::json;
using Policy = HomeSponsoredShortcutPolicy;

} // namespace

HomeSponsoredShortcutStore::HomeSponsoredShortcutStore(runtime::UserDefaults* defaults, Fetcher fetcher,
                                                       HomeSponsoredServiceSettings settings)
    : defaults(defaults), fetcher(std::move(fetcher)), settings(std::move(settings)) {}

HomeSponsoredShortcutStore::HomeSponsoredShortcutStore() = default;

HomeSponsoredShortcutStore::~HomeSponsoredShortcutStore() {
  // Ended first, so an answer that comes in while the members go is dropped. Callers still in
  // refreshWaiters are then not answered.
  lifetime.end();
  // The fetcher refers to the service: it goes first.
  fetcher = nullptr;
  service.reset();
}

std::unique_ptr<HomeSponsoredShortcutStore>
HomeSponsoredShortcutStore::withService(const HomeSponsoredServiceSettings& settings, runtime::UserDefaults* defaults,
                                        GTlsDatabase* tlsDatabase) {
  // Without a usable endpoint the store has no fetcher, and shortcuts() answers with an empty list
  // at once.
  if (!settings.endpointURL()) return std::make_unique<HomeSponsoredShortcutStore>();
  auto service = std::make_unique<HomeSponsoredShortcutService>(settings, tlsDatabase);
  // The fetcher is a std::function, which must be copyable, so it cannot own the unique_ptr and
  // takes a plain pointer. Moving the unique_ptr into the store below leaves the object where it
  // is, so the pointer holds until the destructor resets the service.
  auto* asked = service.get();
  auto store = std::make_unique<HomeSponsoredShortcutStore>(
      defaults,
      [asked](const std::string& language, const std::string& acceptLanguage, const std::vector<std::string>& held,
              RefreshCompletion done) { asked->fetchRefresh(language, acceptLanguage, held, std::move(done)); },
      settings);
  store->service = std::move(service);
  return store;
}

HomeSponsoredShortcutStore& HomeSponsoredShortcutStore::shared() {
  // Kept to the end of the process: a refresh may still run at exit.
  static HomeSponsoredShortcutStore* store = withService(HomeSponsoredServiceSettings::fromBuild(), nullptr).release();
  return *store;
}

runtime::UserDefaults& HomeSponsoredShortcutStore::store() const {
  return defaults ? *defaults : runtime::UserDefaults::standard();
}

// A record of the other group counts as none but stays stored until saveCache replaces it. Entries
// are sanitized on reading as well as on saving, so stored bytes that break the entry rules do not
// pass them on.
std::optional<HomeSponsoredShortcutStore::CacheRecord>
HomeSponsoredShortcutStore::loadCache(const std::string& group) const {
  const auto bytes = store().dataValue(cacheKey);
  if (!bytes) return std::nullopt;
  auto record = decodeCache(*bytes);
  if (!record || record->language != group) return std::nullopt;
  record->shortcuts = Policy::sanitized(record->shortcuts);
  return record;
}

// With cachedAt 1000 and a duration of 600 the record is fresh at 1599 and stale at 1600. A time
// in the future, as after the clock was set back, counts as stale, and the negated comparison also
// turns away NaN.
bool HomeSponsoredShortcutStore::isFresh(const std::optional<CacheRecord>& record, double now) {
  if (!record || !(record->cachedAt > 0) || record->cachedAt > now) return false;
  return now - record->cachedAt < record->duration.value_or(Policy::defaultLifetime);
}

// A stale record still yields the entries on the maker's own hosts; the others drop out when the
// lifetime ends.
std::vector<HomeSponsoredShortcut> HomeSponsoredShortcutStore::cachedShortcuts(const std::optional<CacheRecord>& record,
                                                                               double now) const {
  if (!record) return {};
  if (isFresh(record, now)) return record->shortcuts;
  std::vector<HomeSponsoredShortcut> own;
  for (const auto& entry : record->shortcuts)
    if (settings.isMakerAddress(entry.url)) own.push_back(entry);
  return own;
}

// After a failure at 1000 the group is held back through 1599 and may ask again at 1600. A failure
// dated in the future is ignored, so a clock set back cannot prolong the wait.
bool HomeSponsoredShortcutStore::isBackingOff(const std::string& group, double now) const {
  const auto bytes = store().dataValue(failureKey);
  const auto record = bytes ? decodeFailure(*bytes) : std::nullopt;
  if (!record || record->language != group) return false;
  if (!(record->failedAt > 0) || record->failedAt > now) return false;
  return now - record->failedAt < failureBackOff;
}

// Both groups share the key: a failure of "other" replaces one of "zh", and "zh" is then no longer
// held back.
void HomeSponsoredShortcutStore::recordFailure(const std::string& group, double now) {
  store().setData(failureKey, nlohmann::ordered_json{{"language", group}, {"failedAt", now}}.dump());
}

void HomeSponsoredShortcutStore::saveCache(const std::vector<HomeSponsoredShortcut>& shortcuts,
                                           const std::string& group, double cachedAt, double duration) {
  const auto bytes = encodeCache({group, cachedAt, Policy::sanitized(shortcuts), duration});
  if (bytes) {
    store().setData(cacheKey, *bytes);
  } else {
    // The older answer goes too, so it does not stand in for the one that could not be written;
    // the next call finds no record.
    store().remove(cacheKey);
  }
}

void HomeSponsoredShortcutStore::refresh(const std::string& group, const std::string& acceptLanguage,
                                         const std::vector<std::string>& held, RefreshCompletion completion) {
  // The waiter is listed before the fetcher is called, so a fetcher that answers at once still
  // finds it. A caller that joins gets the result of the first caller's request; its own
  // acceptLanguage and held list are not sent.
  auto [waiters, isNew] = refreshWaiters.try_emplace(group);
  waiters->second.push_back(std::move(completion));
  if (!isNew) return; // joins the exchange already running for the group
  fetcher(group, acceptLanguage, held, lifetime.guard([this, group](std::optional<HomeSponsoredRefresh> result) {
    const auto found = refreshWaiters.find(group);
    if (found == refreshWaiters.end()) return;
    // Taken out of the map before the waiters run: one that asks again then starts a new exchange
    // instead of adding to the list being walked.
    auto waiting = std::move(found->second);
    refreshWaiters.erase(found);
    for (auto& waiter : waiting) waiter(result);
  }));
}

// The time given by the caller stamps both the saved answer and a failure, so lifetimes and
// back-off count from the call, not from the moment the answer arrives.
void HomeSponsoredShortcutStore::shortcuts(const std::string& language, const std::string& acceptLanguage,
                                           const std::set<std::string>& excluding, foundation::Date now,
                                           Completion completion) {
  if (!fetcher) {
    if (completion) completion({});
    return;
  }
  const std::string group = Policy::languageGroup(language);
  const double t = now.timeIntervalSince1970();
  const auto record = loadCache(group);
  auto cached = cachedShortcuts(record, t);
  if (isFresh(record, t) || isBackingOff(group, t)) {
    if (completion) completion(std::move(cached));
    return;
  }
  // Built from the whole record, stale entries included, and not from `cached`: this is what the
  // service is told and what the merge starts from. An entry whose address has no key is left out
  // as well.
  std::vector<HomeSponsoredShortcut> held;
  std::vector<std::string> heldAddresses;
  // Both arms of the conditional give a temporary vector, which the range-for keeps alive to the
  // end of the loop.
  for (const auto& entry : record ? record->shortcuts : std::vector<HomeSponsoredShortcut>{}) {
    const auto key = HomeShortcutCatalog::addressKey(entry.url);
    if (!key || excluding.contains(*key)) continue;
    held.push_back(entry);
    heldAddresses.push_back(entry.url);
  }
  // Each waiting caller runs this with its own `held` and time, so the record is written once per
  // caller and the last write stays. The guard in refresh() covers the captured `this`.
  refresh(group, acceptLanguage, heldAddresses,
          [this, group, t, held, cached = std::move(cached),
           completion = std::move(completion)](std::optional<HomeSponsoredRefresh> result) {
            if (!result) {
              recordFailure(group, t);
              if (completion) completion(cached);
              return;
            }
            auto merged = Policy::merged(held, result->shortcuts, result->replace, settings);
            saveCache(merged, group, t, Policy::cacheDuration(result->cacheTTL));
            store().remove(failureKey);
            if (completion) completion(std::move(merged));
          });
}
