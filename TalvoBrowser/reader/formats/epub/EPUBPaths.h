#pragma once
// References between archive paths, and the titles a book and its chapters show.
#include <optional>
#include <string>
#include <string_view>

namespace reader {

// A reference (href or image source) as written, resolved against the archive
// path of the document that holds it. None for an absolute path, an address
// with a scheme, a path that climbs above the archive root, or nothing left.
std::optional<std::string> resolveEPUBPath(std::string_view reference, std::string_view basePath);

// The first of the two trimmed texts that is not empty, else the localized
// "reader.untitledBook"; at most 240 characters.
std::string epubDisplayTitle(std::string_view title, std::string_view fallback);

// The last path component without its extension.
std::string epubBaseName(std::string_view path);

} // namespace reader
