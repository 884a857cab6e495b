#pragma once
// The program's own files (icons, legal pages, styles, page-side scripts),
// compiled in as one GResource. Paths are relative to resources/, for example
// "legal/privacy-en.html".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace resources {

// Root of the resource paths: "/org/talvobrowser/TalvoBrowser".
inline constexpr std::string_view root = "/org/talvobrowser/TalvoBrowser";

// Registers the resource with GIO once, so "resource://" URIs and GTK's
// resource loaders see it. Safe to call repeatedly.
void ensureRegistered();

// "/org/talvobrowser/TalvoBrowser/<relativePath>".
std::string resourcePath(std::string_view relativePath);

// The file's bytes, or nullopt when the program has no such file.
std::optional<std::string> bytes(std::string_view relativePath);

// Names inside a folder ("icons/scalable/actions"), sorted; folders end in "/".
std::vector<std::string> list(std::string_view relativeFolder);

} // namespace resources
