#pragma once
// How much recent history to clear. The raw value is also the range's title key.
#include <array>
#include <optional>
#include <string_view>

enum class BrowserHistoryClearRange { lastHour, lastDay, lastWeek, lastMonth, all };

constexpr std::array<BrowserHistoryClearRange, 5> allHistoryClearRanges = {
    BrowserHistoryClearRange::lastHour, BrowserHistoryClearRange::lastDay, BrowserHistoryClearRange::lastWeek,
    BrowserHistoryClearRange::lastMonth, BrowserHistoryClearRange::all};

std::string_view toRaw(BrowserHistoryClearRange range);
std::optional<BrowserHistoryClearRange> browserHistoryClearRangeFromRaw(std::string_view raw);
// Seconds back from now; none for all.
std::optional<double> interval(BrowserHistoryClearRange range);
