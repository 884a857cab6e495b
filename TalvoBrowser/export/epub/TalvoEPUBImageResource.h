#pragma once
// One image packaged into a book: its bytes exactly as fetched and the type
// read from those bytes.
#include <string>

#include "foundation/URL.h"

struct TalvoEPUBImageResource {
  foundation::URL sourceURL; // as in the page's block, not after redirects
  std::string data;
  std::string mediaType;     // "image/jpeg"
  std::string fileExtension; // "jpg", without a dot

  bool operator==(const TalvoEPUBImageResource&) const = default;
};
