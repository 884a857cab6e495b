#pragma once
// Checking and registering a font file for this process. A file counts as a
// font only when FreeType opens it and fontconfig reads its PostScript and
// family names from it; registering adds it to the current fontconfig
// configuration as an application font (never to the user's font folders)
// and tells Pango's font map, which selects by family name.
#include <filesystem>
#include <optional>
#include <string>

namespace reader {

struct ReaderFontFileNames {
  std::string postScriptName;
  std::string familyName;

  bool operator==(const ReaderFontFileNames&) const = default;
};

// Any thread: reads the file, touches no shared state.
std::optional<ReaderFontFileNames> inspectFontFile(const std::filesystem::path& file);
// Main thread. False when fontconfig refused the file (it may already be there).
bool registerAppFontFile(const std::filesystem::path& file);

} // namespace reader
