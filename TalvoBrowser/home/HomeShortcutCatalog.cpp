/*
 * Picks the shortcuts of the home page from the user's own entries, the browsing history and a
 * default list, in that order, until the limit is reached. History entries are grouped into pages
 * by a normalised address key, ranked by visits, and offered to a collector that refuses hidden
 * addresses and repeats. The same keys drive grouping, hiding and the check for repeats, so a
 * change to addressKey shifts all three. Titles are tidied on the way, and an address standing in
 * for a title is replaced by a host name.
 */
#include "home/HomeShortcutCatalog.h"

#include <glib.h>

#include <algorithm>
#include <unordered_map>

#include "browser-model/UnicodeText.h"
#include "foundation/AsciiText.h"
#include "foundation/URLComponents.h"
#include "foundation/Utf8.h"
#include "runtime/GLibOwnership.h"
#include "runtime/SiteKey.h"

namespace {

using ostrel::BrowserHistoryEntry;

constexpr std::string_view wwwPrefix = "www.";

std::optional<std::string> lowercasedHost(const foundation::URLComponents& components) {
  if (!components.percentEncodedHost || components.percentEncodedHost->empty()) return std::nullopt;
  return foundation::asciiLowercased(*components.percentEncodedHost);
}

std::optional<std::string> hostKeyOf(const foundation::URLComponents& components) {
  auto host = lowercasedHost(components);
  if (host && host->starts_with(wwwPrefix)) host->erase(0, wwwPrefix.size());
  return host;
}

// True when some white space is not a lone " ": only then is there anything to collapse.
bool hasWhiteSpaceToCollapse(std::string_view text) {
  // "a b" gives false; "a  b" and a lone tab give true. This spares ordinary titles the regular
  // expression in displayTitle.
  bool previousWasSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto decoded = foundation::decodeUtf8At(text, i);
    const bool space = ostrel::text::isWhiteSpace(decoded.value);
    if (space && (decoded.value != U' ' || previousWasSpace)) return true;
    previousWasSpace = space;
    i += decoded.length;
  }
  return false;
}

// What a pass needs of a history entry, worked out at most once per call and
// only for entries some pass includes.
struct PreparedEntry {
  const BrowserHistoryEntry* entry = nullptr;
  bool ready = false;
  std::string url;
  std::optional<std::string> key;
  std::string title;

  void prepare() {
    if (ready) return;
    // Set before the work, so an entry whose address gives no key is not parsed again in the next
    // pass. Such an entry gets no title, as aggregate skips it.
    ready = true;
    url = entry->url.string();
    key = HomeShortcutCatalog::addressKey(url);
    if (key) title = HomeShortcutCatalog::displayTitle(entry->title, url);
  }
};

// The result points into `entries`, which must stay alive and unchanged while the prepared list is
// in use.
std::vector<PreparedEntry> prepare(const std::vector<BrowserHistoryEntry>& entries) {
  std::vector<PreparedEntry> prepared;
  prepared.reserve(entries.size());
  for (const auto& entry : entries) prepared.push_back(PreparedEntry{&entry, false, {}, std::nullopt, {}});
  return prepared;
}

template <typename Include, typename CountOf>
std::vector<HomeShortcutCatalog::AggregatedVisit> aggregate(std::vector<PreparedEntry>& entries, Include include,
                                                            CountOf countOf) {
  std::vector<HomeShortcutCatalog::AggregatedVisit> pages;
  // The keys are views of strings held in `entries`, so that vector must not grow or shrink while
  // the map is in use.
  std::unordered_map<std::string_view, std::size_t> indexByKey;
  for (auto& item : entries) {
    if (!include(*item.entry)) continue;
    item.prepare();
    if (!item.key) continue;
    // An included entry weighs at least one visit, even when its count for the period is zero.
    const std::int64_t count = std::max<std::int64_t>(1, countOf(*item.entry));
    HomeShortcutCatalog::Candidate candidate{item.title, item.url, HomeShortcutCatalog::historyColorHex,
                                             false,      count,    item.entry->lastVisitedAt};
    // The size before the push is the index the new page will get, so one lookup both finds and
    // registers a key.
    const auto [found, isNew] = indexByKey.try_emplace(*item.key, pages.size());
    if (isNew) {
      pages.push_back({std::move(candidate), count});
      continue;
    }
    auto& page = pages[found->second];
    page.visitCount += count;
    // On equal times the page met first stays. The total is kept in the page, since replacing the
    // candidate also replaces its own count.
    if (candidate.lastVisitedAt > page.candidate.lastVisitedAt) page.candidate = std::move(candidate);
  }
  return pages;
}

// The result being built and the keys it has taken.
class Accepting {
public:
  // The hidden set is held by reference and must outlive this object. Its entries match only in
  // the form addressKey produces.
  Accepting(std::size_t limit, const std::set<std::string>& hidden) : limit(limit), hidden(hidden) {}

  bool isFull() const { return result.size() >= limit; }

  void offer(std::string_view title, const std::string& address, std::uint64_t colorHex, bool isCustom,
             bool titleIsClean = false) {
    if (isFull()) return;
    auto key = HomeShortcutCatalog::addressKey(address);
    auto host = HomeShortcutCatalog::hostKey(address);
    if (!key || !host || hidden.contains(*key) || takenAddresses.contains(*key)) return;
    // The user's own entries may share a host, but they still register it. Two custom pages of one
    // site both stay, and a history or default entry for that site is then refused.
    if (!isCustom && takenHosts.contains(*host)) return;
    // Keys are taken only after every check has passed, so a refused entry blocks nothing that
    // comes later. The views and copies needed below come from `address`, not from the moved
    // strings.
    takenHosts.insert(std::move(*host));
    takenAddresses.insert(std::move(*key));
    std::string shown = titleIsClean ? std::string(title) : HomeShortcutCatalog::displayTitle(title, address);
    result.push_back({std::move(shown), address, colorHex, isCustom});
  }

  void offer(const std::vector<HomeShortcutCatalog::Candidate>& ranked) {
    for (const auto& candidate : ranked) {
      if (isFull()) return;
      // Candidates carry titles already through displayTitle.
      offer(candidate.title, candidate.url, candidate.colorHex, false, true);
    }
  }

  std::vector<HomeShortcut> result;

private:
  std::size_t limit;
  const std::set<std::string>& hidden;
  std::unordered_set<std::string> takenAddresses;
  std::unordered_set<std::string> takenHosts;
};

// Compiled on first use and kept for the life of the process, so callers must not release it.
GRegex* whiteSpaceRuns() {
  // (*UCP): \s is Unicode white space, not only ASCII.
  static GRegex* regex = g_regex_new("(*UCP)\\s+", G_REGEX_OPTIMIZE, GRegexMatchFlags(0), nullptr);
  return regex;
}

} // namespace

std::optional<std::string> HomeShortcutCatalog::hostKey(std::string_view address) {
  const auto components = foundation::URLComponents::parse(address);
  return components ? hostKeyOf(*components) : std::nullopt;
}

std::optional<std::string> HomeShortcutCatalog::addressKey(std::string_view address) {
  const auto trimmed = ostrel::text::trimmingWhiteSpace(address);
  const auto components = foundation::URLComponents::parse(trimmed);
  if (!components || !components->scheme) return std::nullopt;
  const std::string scheme = foundation::asciiLowercased(*components->scheme);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  const auto host = hostKeyOf(*components);
  if (!host) return std::nullopt;
  std::string key = scheme + "://" + *host;
  if (components->port) key += ":" + std::to_string(*components->port);
  key += components->percentEncodedPath;
  if (components->percentEncodedQuery) key += "?" + *components->percentEncodedQuery;
  // One slash at most is dropped, from the end of the whole key, so with a query the path keeps
  // its own.
  if (key.ends_with('/')) key.pop_back();
  return key;
}

std::optional<std::string> HomeShortcutCatalog::siteKey(std::string_view address) {
  const auto components = foundation::URLComponents::parse(address);
  if (!components || !components->percentEncodedHost) return std::nullopt;
  return runtime::siteKeyOfHost(*components->percentEncodedHost);
}

// Removes by site and not by page: one address takes out every shortcut whose site key matches,
// whatever its path.
std::vector<HomeShortcut> HomeShortcutCatalog::removingSites(const std::vector<std::string>& addresses,
                                                             std::vector<HomeShortcut> shortcuts) {
  std::unordered_set<std::string> sites;
  for (const auto& address : addresses)
    if (auto key = siteKey(address)) sites.insert(std::move(*key));
  if (sites.empty()) return shortcuts;
  std::erase_if(shortcuts, [&](const HomeShortcut& shortcut) {
    const auto key = siteKey(shortcut.input);
    // A shortcut with no site key matches nothing and stays.
    return key && sites.contains(*key);
  });
  return shortcuts;
}

// Repairs the encoding, collapses white space and trims, in that order, since each step relies on
// the one before. "Example\n  Page " becomes "Example Page". A title that is empty or is itself a
// web address gives way to the host of `url`.
std::string HomeShortcutCatalog::displayTitle(std::string_view title, std::string_view url) {
  std::string text(title);
  // Broken bytes become U+FFFD: the white-space pattern reads UTF-8 only.
  if (!foundation::isUtf8(text)) {
    text = runtime::GLibText(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()))).str();
  }
  // Starts as a copy, so the text survives uncollapsed if the replacement fails.
  std::string collapsed = text;
  if (hasWhiteSpaceToCollapse(text)) {
    if (const runtime::GLibText replaced(g_regex_replace_literal(
            whiteSpaceRuns(), text.c_str(), static_cast<gssize>(text.size()), 0, " ", GRegexMatchFlags(0), nullptr));
        replaced)
      collapsed = replaced.str();
  }
  const std::string trimmed(ostrel::text::trimmingWhiteSpace(collapsed));
  // Without a ":" the title cannot be an address; most are not.
  if (!trimmed.empty() && (trimmed.find(':') == std::string::npos || !addressKey(trimmed))) return trimmed;
  return fallbackTitle(url);
}

std::string HomeShortcutCatalog::fallbackTitle(std::string_view url) {
  const auto components = foundation::URLComponents::parse(url);
  // With no host to show, the address itself serves as the title.
  if (!components || !components->percentEncodedHost || components->percentEncodedHost->empty())
    return std::string(url);
  std::string host = *components->percentEncodedHost;
  if (foundation::hasPrefixIgnoringAsciiCase(host, wwwPrefix)) host.erase(0, wwwPrefix.size());
  return host;
}

std::vector<HomeShortcutCatalog::AggregatedVisit>
HomeShortcutCatalog::recentVisits(const std::vector<BrowserHistoryEntry>& entries, std::int64_t sinceLocalDay) {
  auto prepared = prepare(entries);
  return aggregate(
      prepared, [](const BrowserHistoryEntry&) { return true; },
      [sinceLocalDay](const BrowserHistoryEntry& entry) { return entry.visits(sinceLocalDay); });
}

std::vector<HomeShortcutCatalog::AggregatedVisit>
HomeShortcutCatalog::allVisits(const std::vector<BrowserHistoryEntry>& entries) {
  auto prepared = prepare(entries);
  return aggregate(
      prepared, [](const BrowserHistoryEntry&) { return true; },
      [](const BrowserHistoryEntry& entry) { return entry.visitCount; });
}

// More visits come first, then the later visit, then the host in byte order. An address without a
// host compares as empty and so comes before the others on a tie.
bool HomeShortcutCatalog::ranksBefore(const Candidate& a, const Candidate& b) {
  if (a.visitCount != b.visitCount) return a.visitCount > b.visitCount;
  if (a.lastVisitedAt != b.lastVisitedAt) return a.lastVisitedAt > b.lastVisitedAt;
  return hostKey(a.url).value_or("") < hostKey(b.url).value_or("");
}

std::vector<HomeShortcutCatalog::Candidate>
HomeShortcutCatalog::rankedCandidates(const std::vector<AggregatedVisit>& visits) {
  // The order of ranksBefore, with each host key worked out once instead of in every comparison.
  struct Ranked {
    Candidate candidate;
    std::string hostKey;
  };
  std::vector<Ranked> ranked;
  ranked.reserve(visits.size());
  for (const auto& visit : visits) {
    Candidate candidate = visit.candidate;
    candidate.isCustom = false;
    // The candidate still carries the count of a single entry; the page's total must replace it
    // before sorting.
    candidate.visitCount = visit.visitCount;
    std::string host = hostKey(candidate.url).value_or("");
    ranked.push_back({std::move(candidate), std::move(host)});
  }
  // This comparison must stay in step with ranksBefore. Stable sorting leaves complete ties in
  // their incoming order, so the same history gives the same tiles.
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.candidate.visitCount != b.candidate.visitCount) return a.candidate.visitCount > b.candidate.visitCount;
    if (a.candidate.lastVisitedAt != b.candidate.lastVisitedAt)
      return a.candidate.lastVisitedAt > b.candidate.lastVisitedAt;
    return a.hostKey < b.hostKey;
  });
  std::vector<Candidate> candidates;
  candidates.reserve(ranked.size());
  for (auto& item : ranked) candidates.push_back(std::move(item.candidate));
  return candidates;
}

std::vector<HomeShortcut> HomeShortcutCatalog::shortcuts(const std::vector<HomeShortcut>& custom,
                                                         const std::vector<BrowserHistoryEntry>& history,
                                                         std::optional<std::string_view> languageCode,
                                                         foundation::Date now, const foundation::Calendar& calendar,
                                                         int limit, const std::set<std::string>& hidden) {
  // This must come before the cast, which would turn a negative limit into a huge one.
  if (limit < 1) return {};
  Accepting accepting(static_cast<std::size_t>(limit), hidden);
  // Custom entries go first and keep their given order, so they claim places and hosts ahead of
  // history and defaults.
  for (const auto& shortcut : custom) {
    if (accepting.isFull()) break;
    accepting.offer(shortcut.title, shortcut.input, shortcut.colorHex, true);
  }
  // One prepared list serves all passes below, so each address is parsed at most once for its key,
  // and only if some pass includes it.
  std::vector<PreparedEntry> prepared;
  if (!accepting.isFull() && !history.empty()) prepared = prepare(history);
  // Places filled by an earlier window are final: a later one only adds to the end, however many
  // visits its pages have.
  for (const int days : dayWindows) {
    if (accepting.isFull()) break;
    const foundation::Date cutoff = now.addingTimeInterval(-days * secondsPerDay);
    // The filter compares exact times, whereas visits are counted by calendar day, so the cutoff
    // is also needed as a local day.
    const std::int64_t cutoffDay = BrowserHistoryEntry::localDay(cutoff, calendar);
    accepting.offer(rankedCandidates(aggregate(
        prepared, [cutoff](const BrowserHistoryEntry& entry) { return entry.lastVisitedAt >= cutoff; },
        [cutoffDay](const BrowserHistoryEntry& entry) { return entry.visits(cutoffDay); })));
  }
  // Entries too old for the windows get their chance here, ranked by their whole visit count.
  if (!accepting.isFull()) {
    accepting.offer(rankedCandidates(aggregate(
        prepared, [](const BrowserHistoryEntry&) { return true; },
        [](const BrowserHistoryEntry& entry) { return entry.visitCount; })));
  }
  if (!accepting.isFull()) {
    // Defaults pass the same checks, so a hidden one, or one whose host is already shown, does not
    // appear.
    for (const auto& shortcut : defaultShortcuts(languageCode))
      accepting.offer(shortcut.title, shortcut.input, shortcut.colorHex, false);
  }
  // A member of a local object is not moved implicitly on return; without std::move the list would
  // be copied.
  return std::move(accepting.result);
}
