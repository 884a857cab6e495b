/*
 * Turns UTF-16 offsets into byte offsets of a UTF-8 text. The constructor counts the whole length
 * in one pass but stores only the sample for offset 0. A look-up extends the samples past the
 * wanted offset, searches them, and walks on from the last one not beyond it. The text is kept as
 * a view, so its bytes must outlive the index.
 */
#include "reader/text/Utf16ByteIndex.h"

#include "reader/text/Unicode.h"

#include <glib.h>

#include <algorithm>

namespace reader::text {
namespace {

constexpr std::size_t sampleSpacingBytes = 4096;

// Valid UTF-8: every byte that is not a continuation starts one unit, and a
// four-byte lead starts two.
std::int64_t countUnitsOfValidText(std::string_view text) {
  std::int64_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The bytes F0 9F 98 80 count 2 for the lead and 0 for each continuation: one surrogate pair.
    units += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
  }
  return units;
}

} // namespace

Utf16ByteIndex::Utf16ByteIndex(std::string_view text) : text(text) {
  samples.push_back({0, 0});
  if (g_utf8_validate_len(text.data(), text.size(), nullptr)) {
    length = countUnitsOfValidText(text);
    return;
  }
  for (std::size_t i = 0; i < text.size();) length += static_cast<std::int64_t>(utf16UnitsOf(nextCodePoint(text, i)));
}

void Utf16ByteIndex::sampleBeyond(std::int64_t wanted) {
  Sample at = samples.back();
  while (at.units <= wanted && at.byte < text.size()) {
    // The walk below ends on a whole code point, so a sample may lie a few bytes past this stop.
    const std::size_t stop = std::min(text.size(), at.byte + sampleSpacingBytes);
    while (at.byte < stop) at.units += static_cast<std::int64_t>(utf16UnitsOf(nextCodePoint(text, at.byte)));
    samples.push_back(at);
  }
}

std::size_t Utf16ByteIndex::byteOffset(std::int64_t wanted) {
  if (wanted <= 0) return 0;
  if (wanted >= length) return text.size();
  sampleBeyond(wanted);
  // The first sample has 0 units and wanted is above 0 here, so the sample found always has one
  // before it.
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
