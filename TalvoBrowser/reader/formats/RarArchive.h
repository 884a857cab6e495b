#pragma once
// The little the RAR books need of an archive library: the file records in
// archive order, and one file's bytes in pieces. `openRarArchive` reads RAR 4
// and RAR 5 through libarchive; solid, encrypted and multi-volume archives
// are refused as damaged or unsupported.
#include "reader/formats/RarArchiveFlags.h"
#include "reader/formats/ReaderLoadError.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct RarFileRecord {
  std::optional<std::string> name;
  bool isDirectory = false;
  std::int64_t size = 0; // as declared; may be negative
};

class RarArchive {
public:
  virtual ~RarArchive() = default;
  virtual std::expected<std::vector<RarFileRecord>, ReaderLoadError> records() = 0;
  // Calls `piece` with each decompressed piece of the named file; a piece
  // call that returns false stops the extraction (which then succeeds).
  virtual std::expected<void, ReaderLoadError> extract(const std::string& name,
                                                       const std::function<bool(std::string_view)>& piece) = 0;
};

using RarArchiveOpener =
    std::function<std::expected<std::unique_ptr<RarArchive>, ReaderLoadError>(const std::filesystem::path&)>;

std::expected<std::unique_ptr<RarArchive>, ReaderLoadError> openRarArchive(const std::filesystem::path& path);

} // namespace reader
