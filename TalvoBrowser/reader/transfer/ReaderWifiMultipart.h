#pragma once
// Turns the body of a multipart/form-data POST into the one file it carries:
// the boundary from the content type, the first part with a file name, the
// name cleaned of paths and control characters, then the format and size
// checks, in that order. Pure: reads only its arguments, any thread.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "reader/transfer/ReaderWifiImportError.h"
#include "reader/transfer/ReaderWifiImportTarget.h"
#include "reader/transfer/ReaderWifiRequest.h"

struct ReaderWifiUpload {
  std::string fileName; // never empty, ".", ".." nor too long; without path separators or control characters
  std::string data;
  bool operator==(const ReaderWifiUpload&) const = default;
};

std::expected<ReaderWifiUpload, ReaderWifiImportError> parseReaderWifiMultipartUpload(const ReaderWifiRequest& request,
                                                                                      ReaderWifiImportTarget target);
// The same, keeping the request's buffer for the file's content instead of copying it.
std::expected<ReaderWifiUpload, ReaderWifiImportError> parseReaderWifiMultipartUpload(ReaderWifiRequest&& request,
                                                                                      ReaderWifiImportTarget target);

// The cleaned file name the first part of a body announces, from the body's
// first bytes while the rest still comes; none before its headers are in.
std::optional<std::string> readerWifiArrivingFileName(std::string_view bodyStart);

// Where a part's content ends: the first closing delimiter at or after `start`
// that a line break or "--" follows. None when there is none.
std::optional<std::size_t> readerWifiPartContentEnd(std::string_view body, std::size_t start,
                                                    std::string_view delimiter);

// The last path component of a name, repaired when its UTF-8 was read as
// Latin-1, without control or format characters and trimmed.
std::string readerWifiSanitizedFileName(std::string_view name);

// A UTF-8 name of at most `maximumBytes` bytes: a longer one loses characters
// from the end of its stem and keeps its extension (the last "." and what
// follows, when that is short enough to leave a stem).
std::string readerWifiShortenedFileName(std::string_view name, std::size_t maximumBytes);
