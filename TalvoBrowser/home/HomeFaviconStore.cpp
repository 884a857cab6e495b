/*
 * Finds a site's icon by trying memory, then disk, then the network, and keeps what it finds under
 * the page's host. Simultaneous lookups for one host share a download, and a failed one blocks
 * further tries for a while. Icons that pages declare or supply take a separate way in but end in
 * the same memory, files and failure record. The maps are used without locks, so slow work runs
 * elsewhere and its results return through callbacks tied to the store's lifetime.
 */
#include "home/HomeFaviconStore.h"

#include <glib.h>

#include <algorithm>
#include <system_error>

#include "foundation/Base64.h"
#include "foundation/Date.h"
#include "home/HomeFaviconDiskCache.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/UserDefaults.h"

namespace {

// Never destroyed at exit: its HTTP session must not be torn down after GLib.
std::unique_ptr<HomeFaviconStore>& sharedSlot() {
  static auto* slot = new std::unique_ptr<HomeFaviconStore>();
  return *slot;
}

// Nothing here means the store works without files, from memory and the network alone.
std::optional<std::filesystem::path> madeCacheDirectory(const std::optional<std::filesystem::path>& caches) {
  if (!caches) return std::nullopt;
  const auto folder = *caches / HomeFaviconStore::cacheFolderName;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder, error)) return std::nullopt;
  return folder;
}

// Reads a saved map back; a missing key or a value that is not an object gives an empty one.
template <typename Value, typename Check>
std::map<std::string, Value> loadRecord(runtime::UserDefaults& defaults, const char* key, Check isRightKind) {
  std::map<std::string, Value> record;
  const auto stored = defaults.jsonValue(key);
  if (!stored || !stored->is_object()) return record;
  // Entries of the wrong kind are dropped; the rest are kept.
  for (const auto& [name, value] : stored->items())
    if (isRightKind(value)) record.emplace(name, value.template get<Value>());
  return record;
}

runtime::HttpClient::Options iconClientOptions(runtime::HttpClient::Options options) {
  options.userAgent = HomeFaviconStore::userAgent;
  return options;
}

// The signature of a declared list: its addresses, one a line.
std::string signatureOf(const std::vector<foundation::URL>& list) {
  // Order counts: the same addresses listed differently give another signature.
  std::string signature;
  for (const auto& url : list) {
    if (!signature.empty()) signature += '\n';
    signature += url.string();
  }
  return signature;
}

} // namespace

std::string_view toRaw(HomeFaviconStore::Source source) {
  switch (source) {
  case HomeFaviconStore::Source::none: return "none";
  case HomeFaviconStore::Source::memory: return "memory";
  case HomeFaviconStore::Source::disk: return "disk";
  case HomeFaviconStore::Source::network: return "network";
  case HomeFaviconStore::Source::blocked: return "blocked";
  }
  return "none";
}

HomeFaviconStore::HomeFaviconStore(Configuration configuration)
    : cacheDirectory_(madeCacheDirectory(configuration.cachesFolder)),
      givenDefaults(configuration.defaults),
      clock(std::move(configuration.now)),
      client(std::make_shared<runtime::HttpClient>(iconClientOptions(std::move(configuration.network)))) {
  // Both records are loaded before any lookup, so earlier failures still block and unchanged
  // declared lists are still recognised after a restart.
  failures_ = loadRecord<double>(defaults(), failuresKey, [](const nlohmann::json& value) { return value.is_number(); });
  declaredSources_ = loadRecord<std::string>(defaults(), declaredSourcesKey,
                                             [](const nlohmann::json& value) { return value.is_string(); });
  if (cacheDirectory_) disk = std::make_unique<HomeFaviconDiskCache>(*cacheDirectory_);
}

// The lifetime ends first because pending answers capture this. Dropping the client then stops
// running downloads from going on, and the disk cache goes last, waiting for its queued writes.
HomeFaviconStore::~HomeFaviconStore() {
  lifetime.end();
  client.reset();
  disk.reset();
}

// Built on first use. The empty settings here mean the standard defaults and the system clock.
HomeFaviconStore& HomeFaviconStore::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_unique<HomeFaviconStore>(Configuration{runtime::AppFolders::caches(), nullptr, {}, {}});
  return *slot;
}

// Destroys the store held before, so references taken from shared() end with it. After a null
// store, the next shared() builds the usual one again.
void HomeFaviconStore::setShared(std::unique_ptr<HomeFaviconStore> store) { sharedSlot() = std::move(store); }

double HomeFaviconStore::currentTime() const {
  return clock ? clock() : foundation::Date::now().timeIntervalSince1970();
}

std::optional<std::string> HomeFaviconStore::cacheKey(const foundation::URL& page) {
  auto host = page.lowercasedHost();
  if (!host || host->empty()) return std::nullopt;
  return host;
}

// Base64 with the two awkward characters replaced and the padding cut, so a name never holds a
// slash: "a.com" encodes to "YS5jb20=" and becomes "YS5jb20".
std::string HomeFaviconStore::fileName(std::string_view key) {
  std::string name = foundation::base64Encode(key);
  for (char& c : name) {
    if (c == '+')
      c = '-';
    else if (c == '/')
      c = '_';
  }
  while (!name.empty() && name.back() == '=') name.pop_back();
  return name;
}

void HomeFaviconStore::favicon(const foundation::URL& page, IconCompletion completion) {
  lookUpFavicon(page, [completion = std::move(completion)](Lookup lookup) { completion(std::move(lookup.bytes)); });
}

// A page without a host and a memory hit are answered before this returns; a disk read answers
// later. Callers must cope with both.
void HomeFaviconStore::lookUpFavicon(const foundation::URL& page, std::function<void(Lookup)> completion) {
  const auto key = cacheKey(page);
  if (!key) {
    completion({});
    return;
  }
  if (const auto found = memoryCache.find(*key); found != memoryCache.end()) {
    markRecentlyUsed(*key);
    completion({found->second, Source::memory});
    return;
  }
  if (!disk) {
    continueFromNetwork(*key, page, std::move(completion));
    return;
  }
  disk->read(*key, lifetime.guard([this, key = *key, page,
                                   completion = std::move(completion)](std::optional<std::string> bytes) mutable {
    if (bytes) {
      // A disk hit is put into memory, so the next lookup for the host needs no file.
      storeInMemory(*bytes, key);
      completion({std::move(bytes), Source::disk});
      return;
    }
    continueFromNetwork(key, page, std::move(completion));
  }));
}

// Tests come in a fixed order: usable addresses, a recent failure, a download already running,
// then a new one. A page without usable addresses is answered without recording a failure.
void HomeFaviconStore::continueFromNetwork(const std::string& key, const foundation::URL& page,
                                           std::function<void(Lookup)> completion) {
  auto candidates = candidateURLs(page);
  if (!candidates || candidates->empty()) {
    completion({});
    return;
  }
  if (const auto failed = failures_.find(key); failed != failures_.end()) {
    const double since = currentTime() - failed->second;
    // A time in the future blocks nothing.
    if (since >= 0 && since < failureWindowSeconds) {
      completion({std::nullopt, Source::blocked});
      return;
    }
  }
  // The source is network even when the download brings nothing.
  auto answer = [completion = std::move(completion)](std::optional<std::string> bytes) {
    completion({std::move(bytes), Source::network});
  };
  if (const auto running = inFlight.find(key); running != inFlight.end()) {
    running->second.push_back(std::move(answer));
    return;
  }
  // The caller is listed before the download starts, because finishFixedDownload takes everyone to
  // answer from this entry.
  inFlight[key].push_back(std::move(answer));
  ++downloadCount;
  downloadFirstImage(
      client, std::move(*candidates), std::nullopt,
      lifetime.guard([this, key](std::optional<std::string> bytes) { finishFixedDownload(key, std::move(bytes)); }));
}

void HomeFaviconStore::finishFixedDownload(const std::string& key, std::optional<std::string> bytes) {
  // Taken out before anyone is answered, since an answer may look up the same host again and must
  // not join a finished download.
  auto waiting = std::move(inFlight[key]);
  inFlight.erase(key);
  if (bytes) {
    storeInMemory(*bytes, key);
    writeToDisk(*bytes, key);
    failures_.erase(key);
  } else {
    failures_[key] = currentTime();
  }
  persistFailures();
  for (auto& answer : waiting) answer(bytes);
}

// Leaves no trace: it neither reads nor writes the caches or the failure record, and joins no
// other download. The completion needs no guard, as an attempt stays silent once the store's
// client is gone.
void HomeFaviconStore::fetchFavicon(const foundation::URL& page, IconCompletion completion) {
  auto candidates = candidateURLs(page);
  if (!candidates || candidates->empty()) {
    completion(std::nullopt);
    return;
  }
  downloadFirstImage(client, std::move(*candidates), std::nullopt, std::move(completion));
}

// Takes bytes the caller already has. The completion runs for rejected input too; bytes that are
// not an image leave the current icon and any failure record as they were.
void HomeFaviconStore::storePageFavicon(std::string bytes, const foundation::URL& page,
                                        std::function<void()> completion) {
  const auto key = cacheKey(page);
  if (!key || bytes.size() > maximumIconBytes) {
    if (completion) completion();
    return;
  }
  auto shared = std::make_shared<std::string>(std::move(bytes));
  runtime::runInBackground([shared] { return isDecodableImage(*shared); },
                           lifetime.guard([this, key = *key, shared, completion](bool isImage) {
                             if (isImage) {
                               storeInMemory(*shared, key);
                               writeToDisk(*shared, key);
                               failures_.erase(key);
                               persistFailures();
                             }
                             if (completion) completion();
                           }));
}

// Downloads a page's declared icons unless the host has an icon and its list is the one last used.
// A changed list, or an icon missing from both memory and disk, starts a download.
void HomeFaviconStore::recordDeclaredIcons(const foundation::URL& page, const std::vector<foundation::URL>& iconURLs,
                                           std::function<void()> completion) {
  auto done = [completion = std::move(completion)] {
    if (completion) completion();
  };
  const auto key = cacheKey(page);
  if (!key) return done();
  auto list = declaredCandidateURLs(page, iconURLs);
  if (!list || list->empty()) return done();
  std::string signature = signatureOf(*list);
  auto decide = [this, key = *key, page, list = std::move(*list), signature, done](bool hasIcon) mutable {
    const auto recorded = declaredSources_.find(key);
    if (hasIcon && recorded != declaredSources_.end() && recorded->second == signature) return done();
    startDeclaredDownload(key, page, std::move(list), std::move(signature), std::move(done));
  };
  // The disk is asked only when memory has nothing and there is a disk cache; otherwise the
  // decision is made at once.
  if (memoryCache.contains(*key) || !disk) return decide(memoryCache.contains(*key));
  // A file read here is not put into memory.
  disk->read(*key, lifetime.guard([decide](std::optional<std::string> bytes) mutable { decide(bytes.has_value()); }));
}

void HomeFaviconStore::startDeclaredDownload(const std::string& key, const foundation::URL& page,
                                             std::vector<foundation::URL> list, std::string signature,
                                             std::function<void()> completion) {
  // A second call for the same host waits for the running download, and its own list is not used.
  if (const auto running = declaredFetchesInFlight.find(key); running != declaredFetchesInFlight.end()) {
    running->second.push_back(std::move(completion));
    return;
  }
  declaredFetchesInFlight[key].push_back(std::move(completion));
  ++downloadCount;
  downloadFirstImage(client, std::move(list), page,
                     lifetime.guard([this, key, signature = std::move(signature)](std::optional<std::string> bytes) {
                       auto waiting = std::move(declaredFetchesInFlight[key]);
                       declaredFetchesInFlight.erase(key);
                       // Only success records the signature. A failure changes nothing and does
                       // not block the host, so the next visit tries again.
                       if (bytes) {
                         storeInMemory(*bytes, key);
                         writeToDisk(*bytes, key);
                         declaredSources_[key] = signature;
                         failures_.erase(key);
                         persistDeclaredSources();
                         persistFailures();
                       }
                       for (auto& done : waiting) done();
                     }));
}

// Keeps each key once, with the latest used at the back.
void HomeFaviconStore::markRecentlyUsed(const std::string& key) {
  std::erase(memoryOrder_, key);
  memoryOrder_.push_back(key);
}

// memoryCache and memoryOrder_ hold the same keys, so both change together. With room for two,
// storing a and b, using a and then storing c drops b.
void HomeFaviconStore::storeInMemory(const std::string& bytes, const std::string& key) {
  memoryCache[key] = bytes;
  markRecentlyUsed(key);
  while (memoryOrder_.size() > memoryCapacity) {
    memoryCache.erase(memoryOrder_.front());
    memoryOrder_.erase(memoryOrder_.begin());
  }
}

// Does nothing without a cache folder; the icon then stays in memory only.
void HomeFaviconStore::writeToDisk(const std::string& bytes, const std::string& key) {
  if (disk) disk->write(key, bytes);
}

runtime::UserDefaults& HomeFaviconStore::defaults() const {
  return givenDefaults ? *givenDefaults : runtime::UserDefaults::standard();
}

// Writes the whole map each time, so erased hosts leave the saved record too.
void HomeFaviconStore::persistFailures() {
  nlohmann::json record = nlohmann::json::object();
  for (const auto& [key, time] : failures_) record[key] = time;
  defaults().setJson(failuresKey, std::move(record));
}

void HomeFaviconStore::persistDeclaredSources() {
  nlohmann::json record = nlohmann::json::object();
  for (const auto& [key, signature] : declaredSources_) record[key] = signature;
  defaults().setJson(declaredSourcesKey, std::move(record));
}
