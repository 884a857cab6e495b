#pragma once
// What a damaged JSON document (cut short, or spoilt part way) still holds.
// An entry whose text is damaged is dropped whole, so no half-read record
// passes for a whole one, and reading goes on at the next entry that reads
// whole: everything complete before and after the damage is kept. A value
// is complete only when a separator or the end of its list follows it (a
// stray quote that ends a text early does not make half of it a value).
// Entries are the elements of the lists and objects under the top object
// (a store's records), or the top object's members (a settings file).
#include <cstddef>
#include <optional>
#include <string_view>

#include "foundation/JsonCoding.h"

namespace foundation {

enum class SalvageEntries {
  listsUnderTop, // each member of the top object holds a list of entries
  topMembers,    // each member of the top object is an entry
};

struct SalvagedJson {
  Json document; // always a JSON object
  // The entries kept, as salvagedEntryCount counts them.
  std::size_t entries = 0;
  bool complete = false; // the text was read to its end without a fault
};

// None when the text does not start with an object.
std::optional<SalvagedJson> salvageJsonObject(std::string_view text,
                                              SalvageEntries entries = SalvageEntries::listsUnderTop);

// The entries a document holds, for the notice that says how many came back:
// the values inside the top object's lists and objects, or its members when
// it has none.
std::size_t salvagedEntryCount(const Json& document);

} // namespace foundation
