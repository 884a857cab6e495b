// In-book find over book text and queries as they come: any bytes, split into
// a query and a text, searched forwards and backwards inside a range taken
// from the input. A match must lie inside the range and the text, be at least
// one unit long, and be found again by a search of exactly its own range.
// Built from its sources (see README.md).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/Utf16.h"
#include "reader/find/ReaderFindText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t queryLength = data[0] % 16;
  const std::int64_t from = data[1];
  const std::int64_t span = data[2] * 4;
  std::string_view rest(reinterpret_cast<const char*>(data + 3), size - 3);
  if (queryLength > rest.size()) return 0;
  const auto query = rest.substr(0, queryLength);
  const auto text = rest.substr(queryLength);
  const auto length = static_cast<std::int64_t>(foundation::utf16Length(text));
  const reader::ReaderFindMatcher matcher(query);
  for (const bool backwards : {false, true}) {
    const auto found = matcher.find(text, from, from + span, backwards);
    if (!found) continue;
    if (found->length < 1 || found->location < from || found->end() > from + span || found->end() > length)
      std::abort();
    if (!matcher.find(text, found->location, found->end(), false)) std::abort();
  }
  (void)reader::foldedForFind(text);
  return 0;
}
