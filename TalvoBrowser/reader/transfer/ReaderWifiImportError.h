#pragma once
// The Wi-Fi transfer's failures and the texts the uploading browser sees.
#include <string>
#include <string_view>

enum class ReaderWifiImportError {
  invalidRequest,    // malformed request or body, unusable name, no local address
  requestTooLarge,   // over the request cap or the per-file limit
  serviceStopped,    // the transfer was stopped or restarted meanwhile
  unsupportedFormat, // not a book format, for the bookshelf
  storageFailed,     // the upload could not be kept for the importer
};

std::string_view toRaw(ReaderWifiImportError error);
std::string_view localizationKey(ReaderWifiImportError error);
// The message in the app language (main thread: reads the language setting).
std::string localizedMessage(ReaderWifiImportError error);
// The text of a key of the transfer's messages in the language of the tag, the
// file limit filled in where the text names it. Any thread.
std::string readerWifiMessageIn(std::string_view tag, std::string_view key);
// The file limit as the language writes a size ("50 MB").
std::string readerWifiFileLimitText(std::string_view tag);
