#pragma once
// A book's archive kept open for its pictures, which are read when their page
// is laid out instead of being held with the book. Opened on the first read
// and shared by the book's pictures; reads from any thread take turns.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "reader/formats/epub/EPUBArchive.h"

namespace reader {

class EPUBPictureArchive {
public:
  explicit EPUBPictureArchive(std::filesystem::path file);

  // The entry's bytes when they are exactly `size` bytes long; empty when the
  // file is gone or no longer holds them.
  std::string read(const EPUBEntry& entry, std::uint64_t size) const;

private:
  std::filesystem::path file;
  mutable std::mutex mutex;
  mutable std::optional<EPUBArchive> archive;
};

} // namespace reader
