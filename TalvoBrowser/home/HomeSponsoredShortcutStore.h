#pragma once
// Which sponsored entries the home page shows now. The last good answer is
// kept in the user defaults for a lifetime the service chooses (600 s to 7
// days); the service is asked only when it has expired, not within 10 minutes
// of a failed exchange, and once at a time per language group ("zh" or
// "other"), however many home pages ask. A store without a fetcher (no
// service host in the build) answers nothing and reads and writes nothing.
// Main thread.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "home/HomeSponsoredShortcut.h"
#include "home/HomeSponsoredShortcutPolicy.h"
#include "runtime/LifetimeToken.h"

namespace runtime {
class UserDefaults;
}
class HomeSponsoredShortcutService;
typedef struct _GTlsDatabase GTlsDatabase;

class HomeSponsoredShortcutStore {
public:
  static constexpr std::size_t maximumShortcuts = HomeSponsoredShortcutPolicy::maximumEntries;
  static constexpr const char* cacheKey = "talvo.home.sponsored-shortcuts.cache.v1";
  static constexpr const char* failureKey = "talvo.home.sponsored-shortcuts.failure.v1";
  static constexpr double failureBackOff = 600;

  using RefreshCompletion = std::function<void(std::optional<HomeSponsoredRefresh>)>;
  using Fetcher = std::function<void(const std::string& language, const std::string& acceptLanguage,
                                     const std::vector<std::string>& held, RefreshCompletion completion)>;

  struct CacheRecord {
    std::string language;
    double cachedAt = 0;
    std::vector<HomeSponsoredShortcut> shortcuts;
    std::optional<double> duration;

    bool operator==(const CacheRecord&) const = default;
  };
  struct FailureRecord {
    std::string language;
    double failedAt = 0;
  };

  // Off: no service.
  HomeSponsoredShortcutStore();
  // defaults null: the standard defaults, as they are at each call.
  HomeSponsoredShortcutStore(runtime::UserDefaults* defaults, Fetcher fetcher, HomeSponsoredServiceSettings settings);
  ~HomeSponsoredShortcutStore();
  HomeSponsoredShortcutStore(const HomeSponsoredShortcutStore&) = delete;
  HomeSponsoredShortcutStore& operator=(const HomeSponsoredShortcutStore&) = delete;

  // A store asking the service the settings name through its own service
  // object; off when they name no service host. shared() is made this way
  // from the build's settings and the standard defaults. tlsDatabase: the
  // certificates to trust in place of the system's (tests).
  static std::unique_ptr<HomeSponsoredShortcutStore> withService(const HomeSponsoredServiceSettings& settings,
                                                                 runtime::UserDefaults* defaults,
                                                                 GTlsDatabase* tlsDatabase = nullptr);
  static HomeSponsoredShortcutStore& shared();

  bool isOn() const { return static_cast<bool>(fetcher); }

  using Completion = std::function<void(std::vector<HomeSponsoredShortcut>)>;
  // At most two entries in display order; never fails. `excluding` holds the
  // address keys of hidden shortcuts: they are neither sent nor kept. The
  // completion runs on the main thread, at once when nothing is asked.
  void shortcuts(const std::string& language, const std::string& acceptLanguage, const std::set<std::string>& excluding,
                 foundation::Date now, Completion completion);

  // The pieces of the answer, for tests and the probe.
  std::optional<CacheRecord> loadCache(const std::string& group) const;
  std::vector<HomeSponsoredShortcut> cachedShortcuts(const std::optional<CacheRecord>& record, double now) const;
  static bool isFresh(const std::optional<CacheRecord>& record, double now);
  bool isBackingOff(const std::string& group, double now) const;

  static std::optional<CacheRecord> decodeCache(std::string_view bytes);
  static std::optional<std::string> encodeCache(const CacheRecord& record);
  static std::optional<FailureRecord> decodeFailure(std::string_view bytes);

private:
  runtime::UserDefaults& store() const;
  void recordFailure(const std::string& group, double now);
  void saveCache(const std::vector<HomeSponsoredShortcut>& shortcuts, const std::string& group, double cachedAt,
                 double duration);
  void refresh(const std::string& group, const std::string& acceptLanguage, const std::vector<std::string>& held,
               RefreshCompletion completion);

  runtime::UserDefaults* defaults = nullptr;
  std::unique_ptr<HomeSponsoredShortcutService> service; // withService: the fetcher's
  Fetcher fetcher;
  HomeSponsoredServiceSettings settings;
  // The callers waiting on the one exchange of each language group.
  std::map<std::string, std::vector<RefreshCompletion>> refreshWaiters;
  runtime::LifetimeToken lifetime;
};
