#pragma once
// Names of text entries inside ZIP and RAR books.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

// The last piece of the entry's path (backslashes count as slashes), or the
// path unchanged when it is made only of separators.
std::string archiveEntryDisplayName(std::string_view path);

// Whether the entry's name, lower-cased, ends with ".txt".
bool isTextEntryName(std::string_view name);

// The encoding the charset detector reads in an archive's names that are not
// UTF-8, taken together (one name is too short to tell); none when it is unsure.
std::optional<std::string_view> detectedZipNameEncoding(const std::vector<std::string_view>& rawNames);

// A ZIP entry's raw name bytes as text: UTF-8 when they are valid, else the
// archive's detected encoding (an ICU converter name), else the legacy
// encoding of the reader's language when that is not a Western one (the
// archive's own encoding reads Western names), else GB 18030, else what
// `fallback` makes of them (the archive's own encoding).
std::string decodeZipEntryName(std::string_view raw, std::optional<std::string_view> detected,
                               const std::function<std::string()>& fallback);
std::string decodeZipEntryName(std::string_view raw, std::optional<std::string_view> detected,
                               std::string_view languageTag, const std::function<std::string()>& fallback);

} // namespace reader
