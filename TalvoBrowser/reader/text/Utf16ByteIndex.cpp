#include "reader/text/Utf16ByteIndex.h"

#include "reader/text/Unicode.h"

#include <algorithm>

namespace reader::text {
namespace {
constexpr std::size_t sampleSpacingBytes = 4096;
}

Utf16ByteIndex::Utf16ByteIndex(std::string_view text) : text(text) {
  samples.reserve(text.size() / sampleSpacingBytes + 1);
  std::size_t i = 0;
  std::size_t nextSample = 0;
  while (i < text.size()) {
    if (i >= nextSample) {
      samples.push_back({length, i});
      nextSample = i + sampleSpacingBytes;
    }
    length += static_cast<std::int64_t>(utf16UnitsOf(nextCodePoint(text, i)));
  }
  if (samples.empty()) samples.push_back({0, 0});
}

std::size_t Utf16ByteIndex::byteOffset(std::int64_t wanted) const {
  if (wanted <= 0) return 0;
  if (wanted >= length) return text.size();
  auto after = std::upper_bound(samples.begin(), samples.end(), wanted,
                                [](std::int64_t value, const Sample& s) { return value < s.units; });
  const Sample& from = *std::prev(after);
  std::int64_t units = from.units;
  std::size_t i = from.byte;
  while (i < text.size()) {
    std::size_t next = i;
    const char32_t c = nextCodePoint(text, next);
    if (units + static_cast<std::int64_t>(utf16UnitsOf(c)) > wanted) return i;
    units += static_cast<std::int64_t>(utf16UnitsOf(c));
    i = next;
  }
  return text.size();
}

} // namespace reader::text
