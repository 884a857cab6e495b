#pragma once
// Addresses the context menu's actions open, and the image bytes a "data"
// address carries.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/URL.h"

// The bytes of a "data:image/..." address (its absolute text). Only the first
// comma splits header and payload; ";base64" in the header means strict
// standard Base64, otherwise the payload is percent-decoded and must be UTF-8.
// None for other media types, a missing comma or a payload that does not decode.
std::optional<std::string> decodeImageDataURL(std::string_view absoluteURL);

// The upload-by-address page of the reverse image search, with the image's
// address as its "url" query item.
std::optional<foundation::URL> reverseImageSearchURL(const foundation::URL& image);

// Scanned text as an address: as it is when it parses with a scheme, else
// with "https://" in front (none when that does not parse either).
std::optional<foundation::URL> webURLFromScannedText(std::string_view text);

// "<temporary folder>/Talvo-<new UUID>.<extension>" as a file URL. Nothing is written.
foundation::URL temporaryFileURL(std::string_view extension);
