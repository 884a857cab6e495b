#pragma once
// Names of text entries inside ZIP and RAR books.
#include <functional>
#include <string>
#include <string_view>

namespace reader {

// The last piece of the entry's path (backslashes count as slashes), or the
// path unchanged when it is made only of separators.
std::string archiveEntryDisplayName(std::string_view path);

// Whether the entry's name, lower-cased, ends with ".txt".
bool isTextEntryName(std::string_view name);

// A ZIP entry's raw name bytes as text: UTF-8 when they are valid, else
// GB 18030, else what `fallback` makes of them (the archive's own encoding).
std::string decodeZipEntryName(std::string_view raw, const std::function<std::string()>& fallback);

} // namespace reader
