#pragma once
// What a saved page's archive says of itself: the address of its first part
// and the title in that part's document. The archive's own Subject line is
// no use for this: the engine writes every non-ASCII letter there as "?".
// Enough to list a page again when the index that named it is lost. Pure.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"

struct SavedPageArchiveHead {
  // Bytes read from the start of an archive; the title sits near the top.
  static constexpr std::size_t readBytes = 65'536;

  std::optional<foundation::URL> address;
  std::string title; // empty when the document has none

  static SavedPageArchiveHead read(std::string_view head);
};
