#include "reader/layout/ReaderPageSlice.h"

#include <fmt/format.h>

namespace reader {

std::string ReaderPageSlice::id() const {
  return fmt::format("{}:{}:{}:{}", chunkIndex, range.location, range.length, inlineImages.size());
}

} // namespace reader
