#pragma once
// The cover picture an EPUB names in its package, read from the archive as
// stored (not decoded). Worker thread.
#include <filesystem>
#include <optional>
#include <string>

namespace reader {

// The picture's bytes; none when the book names no raster cover, the entry is
// missing or larger than one inline image may be.
std::optional<std::string> readEPUBCoverImage(const std::filesystem::path& file);

} // namespace reader
