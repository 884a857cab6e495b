#pragma once
// JSON coding of the controller's enumerations: each is written as its raw
// string, and an unknown string fails the decode.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/JsonCoding.h"

namespace controllercoding {

template <class E>
E decodeRaw(const foundation::JsonDecoder& decoder, std::optional<E> (*fromRaw)(std::string_view)) {
  const auto text = decoder.decodeString();
  const auto value = fromRaw(text);
  if (!value) decoder.fail(foundation::DecodingError::Kind::dataCorrupted, "unknown value \"" + text + "\"");
  return *value;
}

} // namespace controllercoding
