#pragma once
// One local suggestion of the address input (a bookmark or a history entry),
// and the identity of one remote suggestion fetch.
#include <string>

#include "foundation/URL.h"

struct AddressInputSuggestion {
  std::string title; // the bookmark's or entry's own title, unchanged
  foundation::URL url;

  bool operator==(const AddressInputSuggestion&) const = default;
};

// A fetch is made for one query and engine; a change of either starts another.
struct SuggestionRequest {
  std::string query;
  std::string engineID;

  bool operator==(const SuggestionRequest&) const = default;
};
