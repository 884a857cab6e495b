/*
 * Maps each clear range to its title key and back, and to a length in seconds. The range for the
 * whole history has a key but no length.
 */
#include "library/BrowserHistoryClearRange.h"

std::string_view toRaw(BrowserHistoryClearRange range) {
  switch (range) {
  case BrowserHistoryClearRange::lastHour: return "collection.historyLastHour";
  case BrowserHistoryClearRange::lastDay: return "collection.historyLastDay";
  case BrowserHistoryClearRange::lastWeek: return "collection.historyLastWeek";
  case BrowserHistoryClearRange::lastMonth: return "collection.historyLastMonth";
  case BrowserHistoryClearRange::all: return "collection.historyAll";
  }
  return "collection.historyAll";
}

std::optional<BrowserHistoryClearRange> browserHistoryClearRangeFromRaw(std::string_view raw) {
  // Searching through toRaw() keeps both directions in step; a string that matches no key exactly
  // gives nullopt.
  for (auto range : allHistoryClearRanges)
    if (toRaw(range) == raw) return range;
  return std::nullopt;
}

std::optional<double> interval(BrowserHistoryClearRange range) {
  switch (range) {
  case BrowserHistoryClearRange::lastHour: return 3600.0;
  case BrowserHistoryClearRange::lastDay: return 86400.0;
  case BrowserHistoryClearRange::lastWeek: return 604800.0;
  // A month counts as 30 days: 30 * 86400 = 2592000.
  case BrowserHistoryClearRange::lastMonth: return 2592000.0;
  case BrowserHistoryClearRange::all: return std::nullopt;
  }
  return std::nullopt;
}
