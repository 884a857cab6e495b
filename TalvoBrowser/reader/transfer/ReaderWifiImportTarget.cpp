/*
 * Decides from the file name alone whether an upload suits its target, and gives each target its
 * fixed words.
 */
#include "reader/transfer/ReaderWifiImportTarget.h"

#include <algorithm>
#include <string>

#include "foundation/AsciiText.h"

bool readerWifiAccepts(std::string_view fileName, ReaderWifiImportTarget target) {
  if (target == ReaderWifiImportTarget::downloads) return true;
  const auto slash = fileName.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const auto dot = last.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  // Lowercased because the list is in lower case and the search compares exactly:
  // "shelf.old/Book.EPUB" gives "epub" and is accepted, while "book." gives an empty extension,
  // which is not in the list.
  const std::string extension = foundation::asciiLowercased(last.substr(dot + 1));
  return std::ranges::find(readerWifiBookExtensions, extension) != readerWifiBookExtensions.end();
}

std::string_view readerWifiIdentifierPrefix(ReaderWifiImportTarget target) {
  return target == ReaderWifiImportTarget::books ? "reader" : "download";
}

std::string_view toRaw(ReaderWifiImportTarget target) {
  return target == ReaderWifiImportTarget::books ? "books" : "downloads";
}
