/*
 * Builds the reader's presentation values, converts archive formats to and from their short names,
 * and derives the identifier from kind, archive format and path.
 */
#include "reader/library/ReaderPresentation.h"

std::string_view toRaw(ReaderArchiveFormat format) { return format == ReaderArchiveFormat::rar ? "rar" : "zip"; }

// Must mirror toRaw. The match is exact, so "RAR" or an empty string gives nullopt.
std::optional<ReaderArchiveFormat> readerArchiveFormatFromRaw(std::string_view raw) {
  if (raw == "rar") return ReaderArchiveFormat::rar;
  if (raw == "zip") return ReaderArchiveFormat::zip;
  return std::nullopt;
}

ReaderPresentation ReaderPresentation::epub(std::filesystem::path url, std::string title,
                                            std::optional<foundation::UUID> bookID) {
  // Braces fill the fields in declaration order, so reordering them in the struct breaks all three
  // factories.
  return {Kind::epub, std::move(url), std::move(title), std::nullopt, bookID};
}

ReaderPresentation ReaderPresentation::text(std::filesystem::path url, std::string title,
                                            std::optional<foundation::UUID> bookID) {
  return {Kind::text, std::move(url), std::move(title), std::nullopt, bookID};
}

ReaderPresentation ReaderPresentation::archive(std::filesystem::path url, std::string title, ReaderArchiveFormat format,
                                               std::optional<foundation::UUID> bookID) {
  return {Kind::archive, std::move(url), std::move(title), format, bookID};
}

std::string ReaderPresentation::id() const {
  switch (kind) {
  case Kind::epub: return "epub:" + url.string();
  case Kind::text: return "text:" + url.string();
  // An archive whose format was left unset is identified as "zip:<path>".
  case Kind::archive: return std::string(toRaw(archiveFormat.value_or(ReaderArchiveFormat::zip))) + ":" + url.string();
  }
  // Reached only if kind holds a value outside its enumerators.
  return url.string();
}
