/*
 * Does the part of a store's file work that does not depend on its value type: sorts what a read
 * brings into the outcomes the StoreFile template acts on, and sets damaged files aside. Bytes
 * come from the FileSlot under a size limit and are compared with the known ones before any
 * parsing. Only a text whose root is a JSON object counts as a document.
 */
#include "ledrum/StoreFile.h"

#include <glib.h>

#include "runtime/FileStorage.h"

namespace ledrum::detail {
namespace {
constexpr std::uintmax_t maxStoreBytes = 512ull * 1024 * 1024;
}

const foundation::CodingOptions& codingOptions() {
  static const foundation::CodingOptions options{foundation::DateCoding::secondsSince1970};
  return options;
}

FileRead readDocument(FileSlot& slot, const SharedBytes& knownBytes) {
  FileRead read;
  auto bytes = slot.read(maxStoreBytes);
  if (!bytes) {
    switch (bytes.error()) {
    case runtime::FileError::notFound: read.kind = FileRead::Kind::missing; break;
    case runtime::FileError::tooLarge:
      read.kind = FileRead::Kind::damaged;
      read.reason = "file is too large";
      read.why = runtime::FileError::tooLarge;
      break;
    case runtime::FileError::notRegular:
      // A FIFO, folder or dangling link: set aside like damaged bytes, never written over.
      read.kind = FileRead::Kind::damaged;
      read.reason = "not a regular file";
      break;
    default:
      // These errors say nothing about the content, so the file is not called damaged and stays
      // where it is.
      read.kind = FileRead::Kind::failed;
      read.why = bytes.error();
      break;
    }
    return read;
  }
  // Pointers are compared first, so bytes the slot hands back from memory cost no comparison of
  // the text.
  if (knownBytes && (*bytes == knownBytes || **bytes == *knownBytes)) {
    read.kind = FileRead::Kind::unchanged;
    return read;
  }
  auto parsed = foundation::parseJsonText(**bytes);
  if (!parsed || !parsed->is_object()) {
    read.kind = FileRead::Kind::damaged;
    read.reason = parsed ? "not a JSON object" : parsed.error().description();
    // A text such as [1, 2] parses and is damaged without salvage; one cut off inside an object
    // gets a try.
    if (!parsed) read.salvaged = foundation::salvageJsonObject(**bytes);
    return read;
  }
  read.kind = FileRead::Kind::parsed;
  read.document = std::move(*parsed);
  read.bytes = std::move(*bytes);
  return read;
}

std::expected<std::optional<foundation::Json>, runtime::FileError> readForLastTry(FileSlot& slot) {
  auto bytes = slot.read(maxStoreBytes);
  if (!bytes) {
    if (bytes.error() == runtime::FileError::notFound) return std::nullopt;
    return std::unexpected(bytes.error());
  }
  auto parsed = foundation::parseJsonText(**bytes);
  if (!parsed || !parsed->is_object()) return std::unexpected(runtime::FileError::ioFailure);
  return std::optional(std::move(*parsed));
}

bool setAside(const std::filesystem::path& file, const std::string& reason, std::optional<StoreIssue>& issue,
              std::optional<runtime::StoredData> what, runtime::FileError why, std::optional<std::size_t> kept) {
  auto moved = runtime::moveAsideUnreadable(file);
  StoreIssue found{file, moved ? std::optional(*moved) : std::nullopt, reason};
  if (moved) {
    g_warning("store file %s could not be read in full (%s); kept as %s", file.c_str(), reason.c_str(), moved->c_str());
  } else {
    g_warning("store file %s could not be read (%s) nor moved aside; it is left untouched", file.c_str(),
              reason.c_str());
  }
  // The issue is stored and emitted whether or not the move worked; an empty movedTo tells the
  // listener that the file is still in its place.
  issue = found;
  storeIssueFound().emit(found);
  if (moved && what) runtime::reportStoreSetAside(*what, *moved, why, kept);
  return moved.has_value();
}

std::string documentText(const foundation::Json& document) {
  return foundation::jsonText(foundation::withSortedKeys(document));
}

} // namespace ledrum::detail
