#pragma once
// Where Wi-Fi uploads go, and which file names each place takes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reader/formats/ReaderDocument.h"

enum class ReaderWifiImportTarget { books, downloads };

struct ReaderWifiLimits {
  // A file of exactly this size is accepted. The upload page states it and
  // checks it before sending; the server checks it again. It is the reader's
  // own limit, so that no book is refused for its size after its upload.
  static constexpr std::uint64_t maximumFileBytes = reader::ReaderDocument::maximumTextBytes;
  // What an upload adds around its file: the head, the boundaries and the part's headers.
  static constexpr std::uint64_t requestEnvelopeBytes = 65'536;
  // A whole request, head and body: one that announces more is refused before its body is read.
  static constexpr std::uint64_t maximumRequestBytes = maximumFileBytes + requestEnvelopeBytes;
  // Longest stored file name in bytes: file systems take 255, and the atomic
  // writer's temporary suffix and a numbered copy's " (n)" need room too.
  static constexpr std::size_t maximumFileNameBytes = 240;
};

// The book formats an upload for the bookshelf may have, in this order.
inline constexpr std::array<std::string_view, 4> readerWifiBookExtensions = {"txt", "epub", "zip", "rar"};

// Any name for downloads; for books, a name whose extension (after the last
// "." of its last path component, any case) is one of the book formats.
bool readerWifiAccepts(std::string_view fileName, ReaderWifiImportTarget target);

// The first word of the sheet's identifiers: "reader" or "download".
std::string_view readerWifiIdentifierPrefix(ReaderWifiImportTarget target);
std::string_view toRaw(ReaderWifiImportTarget target);
