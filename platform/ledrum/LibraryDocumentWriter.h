#pragma once
// The library file's text written straight from the records: the same bytes
// as encoding to a JSON document, sorting its keys and dumping it, without
// building the document.
#include <expected>
#include <string>

#include "ledrum/BrowserLibraryStore.h"

namespace ledrum::detail {

// The file's content as a JSON document (keys in field order).
std::expected<foundation::Json, std::string> libraryDocument(const BrowserLibraryState& state);

// The text documentText makes of libraryDocument(state). Fails (with the reason) on a date that is not a finite number.
std::expected<std::string, std::string> libraryDocumentText(const BrowserLibraryState& state);

} // namespace ledrum::detail
