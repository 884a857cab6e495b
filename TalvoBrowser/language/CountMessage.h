#pragma once
// Texts with a count are ICU messages with one plural argument named "count":
// "{count, plural, one {# tab} other {# tabs}}". Each language lists the plural
// categories its rules use (Russian one/few/many/other, Arabic zero to many,
// Japanese only other); the number is written with the language's own digits
// and separators.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace countmessage {

// True when the text is written as a count message (the tables mix these with {fmt} texts).
bool isCountMessage(std::string_view text);

// The message filled in for the language, or nullopt when it does not parse or format.
std::optional<std::string> format(std::string_view message, std::string_view tag, std::int64_t count);

// The selectors the message's plural argument lists ("one", "few", "=0", "other"), in order;
// empty when the message does not parse.
std::vector<std::string> selectors(std::string_view message);

// The plural categories of the language's rules ("one", "other" for English).
std::vector<std::string> categories(std::string_view tag);

// The category a count falls into in the language (for checks and tests).
std::string categoryOf(std::string_view tag, std::int64_t count);

} // namespace countmessage

// The key's count text in the current language (main thread: reads the setting),
// or in the given one (any thread). Falls back to English, then to the key.
std::string localizedCount(std::string_view key, std::int64_t count);
std::string localizedCountIn(std::string_view tag, std::string_view key, std::int64_t count);
