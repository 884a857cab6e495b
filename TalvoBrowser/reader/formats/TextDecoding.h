#pragma once
// The one conversion of a book's bytes to UTF-8: ICU's converter, or the C
// library's iconv for the encodings ICU lacks (VISCII, ISO-8859-16).
#include <optional>
#include <string>
#include <string_view>

namespace reader {

// The data in UTF-8, or none when a byte sequence is not defined in the
// converter's encoding or neither library knows the converter.
std::optional<std::string> convertedToUtf8(std::string_view data, std::string_view converter);

} // namespace reader
