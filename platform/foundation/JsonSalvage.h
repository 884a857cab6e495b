#pragma once
// What a damaged JSON document (cut short, or spoilt part way) still holds.
// Reading stops at the first fault; every value complete before it is kept.
// Arrays and the top object that were still open are closed after their
// last complete element or member; an object still open below the top is
// an entry cut in half and is dropped whole, so no half-read record passes
// for a whole one.
#include <cstddef>
#include <optional>
#include <string_view>

#include "foundation/JsonCoding.h"

namespace foundation {

struct SalvagedJson {
  Json document; // always a JSON object
  // Complete values kept inside the document's arrays and objects below
  // the top, or its members when it has none: the entries a notice counts.
  std::size_t entries = 0;
  bool complete = false; // the text was read to its end without a fault
};

// None when the text does not start with an object.
std::optional<SalvagedJson> salvageJsonObject(std::string_view text);

} // namespace foundation
