#pragma once
// Which sites fill the home page grid: the user's own shortcuts, then the
// sites visited most over widening day windows, then default shortcuts for
// the language. Also the keys that decide when two addresses are one page,
// one host or one site. Pure functions of their arguments.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "browser-model/BrowserHistoryEntry.h"
#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "home/HomeShortcut.h"

struct HomeShortcutCatalog {
  // The colour of every site taken from history.
  static constexpr std::uint64_t historyColorHex = 0x5B74DE;
  // The day windows ranked before the whole history, in order.
  static constexpr int dayWindows[] = {7, 30, 90};
  static constexpr double secondsPerDay = 86'400;

  // One site offered from history.
  struct Candidate {
    std::string title; // already through displayTitle
    std::string url;
    std::uint64_t colorHex = historyColorHex;
    bool isCustom = false;
    std::int64_t visitCount = 0;
    foundation::Date lastVisitedAt;

    bool operator==(const Candidate&) const = default;
  };

  // One page while its visits are summed.
  struct AggregatedVisit {
    Candidate candidate;
    std::int64_t visitCount = 0;
  };

  // At most `limit` shortcuts in display order; empty for a limit below 1.
  static std::vector<HomeShortcut> shortcuts(const std::vector<HomeShortcut>& custom,
                                             const std::vector<ostrel::BrowserHistoryEntry>& history,
                                             std::optional<std::string_view> languageCode, foundation::Date now,
                                             const foundation::Calendar& calendar, int limit,
                                             const std::set<std::string>& hidden);

  // The shortcuts without those on the site of one of the addresses.
  static std::vector<HomeShortcut> removingSites(const std::vector<std::string>& addresses,
                                                 std::vector<HomeShortcut> shortcuts);

  // The site key of the address's host (runtime::siteKeyOfHost); none without a host.
  static std::optional<std::string> siteKey(std::string_view address);

  // Lower-cased host without one leading "www."; none without a host.
  static std::optional<std::string> hostKey(std::string_view address);
  // Lower-cased http(s) scheme, host key, port, path and query, without one
  // trailing "/"; none for other schemes or without a host.
  static std::optional<std::string> addressKey(std::string_view address);

  static std::vector<HomeShortcut> defaultShortcuts(std::optional<std::string_view> languageCode);

  // White space runs made one space and trimmed; the host of the address
  // (without "www.") when that leaves nothing or the title is an address.
  static std::string displayTitle(std::string_view title, std::string_view url);
  static std::string fallbackTitle(std::string_view url);

  static std::vector<AggregatedVisit> recentVisits(const std::vector<ostrel::BrowserHistoryEntry>& entries,
                                                   std::int64_t sinceLocalDay);
  static std::vector<AggregatedVisit> allVisits(const std::vector<ostrel::BrowserHistoryEntry>& entries);
  static std::vector<Candidate> rankedCandidates(const std::vector<AggregatedVisit>& visits);
  static bool ranksBefore(const Candidate& a, const Candidate& b);
};
