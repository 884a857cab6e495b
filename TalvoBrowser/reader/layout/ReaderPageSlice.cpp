/*
 * Builds a page's identity from position, lengths and image count; text, style and table rows stay
 * out.
 */
#include "reader/layout/ReaderPageSlice.h"

#include <fmt/format.h>

namespace reader {

std::string ReaderPageSlice::id() const {
  const auto base = fmt::format("{}:{}:{}:{}", chunkIndex, range.location, range.length, inlineImages.size());
  return tailLength > 0 ? fmt::format("{}+{}", base, tailLength) : base;
}

} // namespace reader
