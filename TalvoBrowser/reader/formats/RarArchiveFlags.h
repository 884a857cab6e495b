#pragma once
// What the first header of a RAR file says about the whole archive, read from
// the file's first bytes (signature and main archive header).
#include <string_view>

namespace reader {

struct RarArchiveFlags {
  bool isRar = false;
  bool isSolid = false;
  bool isVolume = false;
  bool hasEncryptedHeaders = false;
  bool operator==(const RarArchiveFlags&) const = default;
};

RarArchiveFlags rarArchiveFlags(std::string_view head);

} // namespace reader
