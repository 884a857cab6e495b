#pragma once
// Where Wi-Fi uploads go, and which file names each place takes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class ReaderWifiImportTarget { books, downloads };

struct ReaderWifiLimits {
  // A file of exactly this size is accepted.
  static constexpr std::uint64_t maximumFileBytes = 52'428'800;
  // A whole request, head and body.
  static constexpr std::uint64_t maximumRequestBytes = 54'525'952;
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
