// (d) The JSON decoders of stored values: the model records, the typed coding
// of foundation, and the two stored settings documents. A value that was read
// must be writable, and what is written must read back.
// Input: one selector byte (record type and date coding), then the JSON text.
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "browser-model/BrowserBookmark.h"
#include "browser-model/BrowserDownloadRecord.h"
#include "browser-model/BrowserHistoryEntry.h"
#include "browser-model/ExternalRedirectRule.h"
#include "contentblocking/AdBlockState.h"
#include "foundation/JsonCoding.h"
#include "fuzz/FuzzCheck.h"
#include "reader/formats/ReaderDocument.h"
#include "userscripts/UserScriptState.h"

namespace {

// Numbers past the double range parse as infinity, which no encoder writes.
bool hasNonFinite(const foundation::Json& json) {
  // Only floating-point numbers can be infinite here; integers, strings, booleans and null fall
  // through to false. Arrays and objects are searched to any depth, and the first hit ends the
  // search.
  if (json.is_number_float()) return !std::isfinite(json.get<double>());
  if (json.is_array() || json.is_object())
    for (const auto& element : json)
      if (hasNonFinite(element)) return true;
  return false;
}

// Reads a T, writes it and reads the written text again under the same options, so dates are read
// in the coding they were written in. It requires only that the second read succeeds and doesn't
// compare the two values.
template <class T>
void roundTrip(const foundation::Json& json, foundation::CodingOptions options) {
  const auto value = foundation::decodeFromJson<T>(json, options);
  // Decoding comes first, so the decoder still meets non-finite numbers; only the demand to write
  // them is dropped.
  if (!value || hasNonFinite(json)) return;
  const auto written = foundation::encodeToJson(*value, options);
  fuzzCheck(written.has_value(), "a value that was read cannot be written");
  // Going through text puts the printer and the parser in the trip too, not just the conversion to
  // and from a JSON tree.
  const auto text = foundation::jsonText(*written);
  const auto reread = foundation::decodeFromJsonText<T>(text, options);
  fuzzCheck(reread.has_value(), "a written value does not read back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  constexpr int kinds = 12;
  const int kind = data[0] % kinds;
  foundation::CodingOptions options;
  // The quotient picks the date coding independently of the kind: byte 29 gives kind 5 (29 % 12)
  // and coding 2 (29 / 12). Bytes 0 to 47 already cover every pairing.
  options.dates = static_cast<foundation::DateCoding>((data[0] / kinds) % 4);

  if (kind == 10) {
    // Parsed only to filter out non-finite numbers; the state decodes the text itself, and the
    // date options play no part.
    const auto json = foundation::parseJsonText(text);
    if (!json || hasNonFinite(*json)) return 0;
    if (auto state = AdBlockState::decode(text)) {
      const auto again = AdBlockState::decode(state->encode());
      // Has to precede the comparison, which dereferences the result. Equality is required here,
      // unlike in roundTrip.
      fuzzCheck(again.has_value(), "stored ad-block settings do not read back");
      fuzzCheck(*again == *state, "stored ad-block settings change when written and read");
    }
    return 0;
  }
  if (kind == 11) {
    if (auto state = UserScriptState::decoded(text)) {
      const auto stored = state->encoded();
      // An empty string counts as a failed write.
      fuzzCheck(!stored.empty(), "stored user scripts that were read cannot be written");
      fuzzCheck(UserScriptState::decoded(stored).has_value(), "stored user scripts do not read back");
    }
    return 0;
  }

  const auto json = foundation::parseJsonText(text);
  if (!json) return 0;
  (void)foundation::withSortedKeys(*json);
  // Kinds 10 and 11 have returned above, so 0 to 9 are all that arrive. A new case also needs a
  // larger kinds, which changes what the selector byte of existing inputs means.
  switch (kind) {
  case 0: roundTrip<std::vector<ostrel::BrowserBookmark>>(*json, options); break;
  case 1: roundTrip<std::vector<ostrel::BrowserBookmarkFolder>>(*json, options); break;
  case 2: roundTrip<std::vector<ostrel::BrowserHistoryEntry>>(*json, options); break;
  case 3: roundTrip<std::vector<ostrel::BrowserDownloadRecord>>(*json, options); break;
  case 4: roundTrip<ostrel::ExternalRedirectRuleState>(*json, options); break;
  case 5: roundTrip<std::vector<UserScriptRecord>>(*json, options); break;
  case 6: roundTrip<reader::ReaderReadingProgress>(*json, options); break;
  // From here on the types are bare containers, not records: integer keys, null elements, optional
  // dates and lists of UUIDs.
  case 7: roundTrip<std::map<std::int64_t, std::vector<std::optional<double>>>>(*json, options); break;
  case 8: roundTrip<std::map<std::string, std::optional<foundation::Date>>>(*json, options); break;
  case 9: roundTrip<std::map<std::string, std::vector<foundation::UUID>>>(*json, options); break;
  }
  return 0;
}
