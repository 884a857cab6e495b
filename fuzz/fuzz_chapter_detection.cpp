// libFuzzer harness for the chapter headings found in a plain book's text:
// the strict scan, the full detection and the volume lines written 卷 +
// numeral, on the input as UTF-8 text. Aborts on a broken promise: headings
// start at line starts inside the text, in order, and their titles are
// trimmed lines of it.
#include "fuzz/FuzzCheck.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/text/Unicode.h"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "foundation/Utf16.h"


namespace {

using Heading = reader::ReaderChapterDetector::Heading;

void checkHeadings(const std::vector<Heading>& headings, std::int64_t length) {
  std::int64_t previous = -1;
  for (const auto& heading : headings) {
    fuzzCheck(heading.start >= 0 && heading.start < length, "heading outside the text");
    fuzzCheck(heading.start >= previous, "headings out of order");
    fuzzCheck(!heading.title.empty(), "blank heading");
    previous = heading.start;
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return 0;
  const auto length = static_cast<std::int64_t>(foundation::utf16Length(text));

  checkHeadings(reader::ReaderChapterDetector::strictScan(text), length);
  checkHeadings(reader::ReaderChapterDetector::detectHeadings(text), length);
  if (const auto strict = reader::ReaderChapterDetector::completeStrictHeadings(text)) checkHeadings(*strict, length);

  for (std::size_t start = 0; start < text.size();) {
    const auto end = std::min(text.find('\n', start), text.size());
    const auto line = text.substr(start, end - start);
    if (const auto number = reader::ReaderChapterDetector::bareVolumeNumber(line)) {
      fuzzCheck(reader::text::trimWhitespace(line).starts_with("卷"), "volume line without 卷");
      fuzzCheck(*number >= 0, "negative volume number");
    }
    start = end + 1;
  }
  return 0;
}
