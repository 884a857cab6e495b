#pragma once
// The browser's one source of site icons, kept per host: up to 64 in memory
// (least recently used out) and one file per host in "HomeFavicons" under the
// caches folder. Requests for one host share one download; after the fixed
// icon addresses of a host all failed, it gets no request for 600 seconds.
// Failures are never reported: the caller gets no icon and shows what it has.
//
// Main thread only. Completions run on the main loop; an answer from memory
// (or for an address without a host) comes before the call returns.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/URL.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"

namespace runtime {
class UserDefaults;
}

class HomeFaviconDiskCache;

class HomeFaviconStore {
public:
  static constexpr const char* failuresKey = "talvo.home.favicon.failures.v1";
  static constexpr const char* declaredSourcesKey = "talvo.home.favicon.declared-sources.v1";
  static constexpr const char* cacheFolderName = "HomeFavicons";
  static constexpr std::size_t memoryCapacity = 64;
  static constexpr double failureWindowSeconds = 600;

  // Download rules.
  static constexpr std::uint64_t maximumIconBytes = 2'097'152;
  static constexpr int maximumIconSide = 4096;
  static constexpr std::size_t maximumDeclaredIcons = 12;
  static constexpr std::chrono::milliseconds requestTimeout{2500};
  static constexpr int maximumRedirects = 5;
  static constexpr const char* acceptHeader = "image/avif,image/webp,image/apng,image/*,*/*;q=0.8";
  // A fixed mobile browser identity, not the browser's own.
  static constexpr const char* userAgent =
      "Mozilla/5.0 (iPhone; CPU iPhone OS 18_0 like Mac OS X) AppleWebKit/605.1.15 Mobile/15E148";
  static constexpr const char* fixedCandidateNames[] = {"apple-touch-icon.png", "apple-touch-icon-precomposed.png",
                                                        "favicon.ico"};

  // Where an answer of favicon() came from.
  enum class Source { none, memory, disk, network, blocked };
  struct Lookup {
    std::optional<std::string> bytes;
    Source source = Source::none;
  };

  using IconCompletion = std::function<void(std::optional<std::string>)>;

  struct Configuration {
    // The folder "HomeFavicons" goes in; none: memory only.
    std::optional<std::filesystem::path> cachesFolder;
    runtime::UserDefaults* defaults = nullptr;
    // Seconds since 1970; the wall clock when empty.
    std::function<double()> now;
    // The client's user agent is replaced by `userAgent`; tests bring their TLS database.
    runtime::HttpClient::Options network;
  };

  explicit HomeFaviconStore(Configuration configuration);
  // Downloads still running end; their completions are not called.
  ~HomeFaviconStore();
  HomeFaviconStore(const HomeFaviconStore&) = delete;
  HomeFaviconStore& operator=(const HomeFaviconStore&) = delete;

  // The process-wide store, on the caches folder and the standard defaults.
  static HomeFaviconStore& shared();
  // Replaces the shared store (tests: another TALVO_HOME or TLS database); null: made again on next use.
  static void setShared(std::unique_ptr<HomeFaviconStore> store);

  // Memory, then disk, then one shared download of the fixed icon addresses.
  void favicon(const foundation::URL& page, IconCompletion completion);
  void lookUpFavicon(const foundation::URL& page, std::function<void(Lookup)> completion);
  // For private pages: downloads the fixed icon addresses without reading or
  // leaving anything in the caches or records.
  void fetchFavicon(const foundation::URL& page, IconCompletion completion);
  // An icon the page itself supplied; too large or not an image: ignored.
  void storePageFavicon(std::string bytes, const foundation::URL& page, std::function<void()> completion = {});
  // The icon addresses a page declares: downloaded once per changed list.
  void recordDeclaredIcons(const foundation::URL& page, const std::vector<foundation::URL>& iconURLs,
                           std::function<void()> completion = {});

  // What the store holds now (tests, the probe).
  const std::optional<std::filesystem::path>& cacheDirectory() const { return cacheDirectory_; }
  const std::vector<std::string>& memoryOrder() const { return memoryOrder_; }
  bool holdsInMemory(const std::string& key) const { return memoryCache.contains(key); }
  const std::map<std::string, double>& failures() const { return failures_; }
  const std::map<std::string, std::string>& declaredSources() const { return declaredSources_; }
  // Shared downloads started so far, fixed and declared.
  std::size_t downloadsStarted() const { return downloadCount; }

  // The lower-cased host; none without one.
  static std::optional<std::string> cacheKey(const foundation::URL& page);
  // The key's UTF-8 bytes in unpadded base64url.
  static std::string fileName(std::string_view key);

  // Download rules (HomeFaviconDownload.cpp); they touch no store state.
  // None: no icon can be asked for; an empty list: an http page whose host may not be upgraded.
  static std::optional<std::vector<foundation::URL>> candidateURLs(const foundation::URL& page);
  static std::optional<std::vector<foundation::URL>>
  declaredCandidateURLs(const foundation::URL& page, const std::vector<foundation::URL>& iconURLs);
  static std::optional<foundation::URL> secureIconURL(const foundation::URL& icon);
  static bool canUpgradeToHTTPS(std::string_view host, std::optional<std::int64_t> port);
  static std::optional<foundation::URL> refererURL(const foundation::URL& candidate,
                                                   const std::optional<foundation::URL>& page);
  // Not empty, an image gdk-pixbuf reads, at most maximumIconSide a side. Any thread.
  static bool isDecodableImage(std::string_view bytes);
  // Asks the candidates one after another over https; the first body that is
  // a 2xx answer, at most maximumIconBytes and an image. Main thread.
  static void downloadFirstImage(std::weak_ptr<runtime::HttpClient> client, std::vector<foundation::URL> candidates,
                                 std::optional<foundation::URL> referer, IconCompletion completion);
  // Only https hops are followed.
  struct FaviconSecureRedirectDelegate {
    static bool allowsRedirect(const std::string& from, const std::string& to);
  };

private:
  double currentTime() const;
  void continueFromNetwork(const std::string& key, const foundation::URL& page, std::function<void(Lookup)> completion);
  void finishFixedDownload(const std::string& key, std::optional<std::string> bytes);
  void startDeclaredDownload(const std::string& key, const foundation::URL& page, std::vector<foundation::URL> list,
                             std::string signature, std::function<void()> completion);
  void markRecentlyUsed(const std::string& key);
  void storeInMemory(const std::string& bytes, const std::string& key);
  void writeToDisk(const std::string& bytes, const std::string& key);
  void persistFailures();
  void persistDeclaredSources();
  runtime::UserDefaults& defaults() const;

  std::optional<std::filesystem::path> cacheDirectory_;
  // Null: the standard defaults, looked up at each use (they can be replaced
  // while the process-wide store lives on).
  runtime::UserDefaults* givenDefaults;
  std::function<double()> clock;
  std::map<std::string, std::string> memoryCache;
  std::vector<std::string> memoryOrder_;
  std::map<std::string, double> failures_;
  // Key → callers waiting on the running shared download.
  std::map<std::string, std::vector<std::function<void(std::optional<std::string>)>>> inFlight;
  std::map<std::string, std::string> declaredSources_;
  std::map<std::string, std::vector<std::function<void()>>> declaredFetchesInFlight;
  std::size_t downloadCount = 0;

  std::shared_ptr<runtime::HttpClient> client;
  std::unique_ptr<HomeFaviconDiskCache> disk;
  runtime::LifetimeToken lifetime;
};

std::string_view toRaw(HomeFaviconStore::Source source);
