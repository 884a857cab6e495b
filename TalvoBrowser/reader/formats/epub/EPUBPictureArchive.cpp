/*
 * Reads one entry at a time from a book's file, with the lock held through both the first opening
 * and the read.
 */
#include "reader/formats/epub/EPUBPictureArchive.h"

namespace reader {

EPUBPictureArchive::EPUBPictureArchive(std::filesystem::path file) : file(std::move(file)) {}

std::string EPUBPictureArchive::read(const EPUBEntry& entry, std::uint64_t size) const {
  const std::lock_guard lock(mutex);
  if (!archive) {
    auto opened = EPUBArchive::open(file);
    // The archive stays unset, so the next read tries to open it again.
    if (!opened) return {};
    archive.emplace(std::move(*opened));
  }
  std::string bytes;
  if (archive->readCapped(entry, size, bytes) != EPUBArchive::CappedRead::complete || bytes.size() != size) return {};
  return bytes;
}

} // namespace reader
