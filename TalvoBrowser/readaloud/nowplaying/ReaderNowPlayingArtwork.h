#pragma once
// The cover that desktop media controls show: the bookshelf's generated cover
// of the book on a dark square, drawn with cairo into a PNG in the cache folder. The file name is hashed from the cover index and title, so
// a title never becomes part of a path.
#include <filesystem>
#include <optional>
#include <string>

namespace readaloud {

struct ReaderNowPlayingArtwork {
  static constexpr int coverPixels = 492;
  static constexpr int fallbackPixels = 300;

  static std::string fileName(int coverIndex, const std::string& title);
  // PNG bytes of the cover; the fallback square with a book when the cover cannot be drawn.
  static std::string png(int coverIndex, const std::string& title);
  static std::string fallbackPng();
  // Writes the cover atomically into the folder; none when writing failed.
  static std::optional<std::filesystem::path> write(const std::filesystem::path& folder, int coverIndex,
                                                    const std::string& title);
};

} // namespace readaloud
