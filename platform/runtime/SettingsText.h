#pragma once
// The settings file's members, read quickly: a file of tens of megabytes
// (chat histories, scripts, site lists kept as data) would otherwise be
// parsed whole before the first window shows. Each top-level value is only
// checked; one longer than `longValueBytes` is kept as its text, parsed when
// first read. Anything a plain reading cannot vouch for (damage, deep
// nesting, \u escapes in a long value, text that is not UTF-8) gives
// nullopt: the caller reads the file the slow, salvaging way.
#include <cstddef>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

struct SettingsMembers {
  nlohmann::json values = nlohmann::json::object();
  // Long values as the file holds them: each a whole, valid JSON value.
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> longValues;
};

// Values nested deeper than this (the file's object counting as one level)
// are not settings anyone wrote.
inline constexpr std::size_t maxSettingDepth = 256;

std::optional<SettingsMembers> readSettingsMembers(std::string_view text, std::size_t longValueBytes);

} // namespace runtime
