#pragma once
// What a text reader screen opens: a text file, an EPUB file, a document
// already in memory, or one text entry of a ZIP or RAR archive.
#include <filesystem>
#include <optional>
#include <string>

#include "reader/formats/ReaderDocument.h"
#include "reader/library/ReaderPresentation.h"

namespace reader {

struct TextReaderSource {
  enum class Kind { file, epub, document, archive };

  Kind kind = Kind::file;
  std::filesystem::path url;
  std::string title;
  std::optional<ReaderDocument> document;              // document only
  ReaderArchiveFormat archiveFormat = ReaderArchiveFormat::zip; // archive only
  ArchiveTextEntry entry;                              // archive only

  static TextReaderSource file(std::filesystem::path url, std::string title) {
    return {Kind::file, std::move(url), std::move(title), std::nullopt, {}, {}};
  }
  static TextReaderSource epub(std::filesystem::path url, std::string title) {
    return {Kind::epub, std::move(url), std::move(title), std::nullopt, {}, {}};
  }
  static TextReaderSource inMemory(ReaderDocument document) {
    return {Kind::document, {}, document.title, std::move(document), {}, {}};
  }
  static TextReaderSource archive(std::filesystem::path url, ReaderArchiveFormat format, ArchiveTextEntry entry) {
    return {Kind::archive, std::move(url), {}, std::nullopt, format, std::move(entry)};
  }

  // The identity of what is loaded: the path; for a document the given
  // identifier or its own; for an archive entry "<archive>#<entry>".
  std::string sourceKey(const std::optional<std::string>& sourceIdentifier) const {
    switch (kind) {
    case Kind::file:
    case Kind::epub: return url.string();
    case Kind::document: return sourceIdentifier ? *sourceIdentifier : document->id.uuidString();
    case Kind::archive: return url.string() + "#" + entry.path;
    }
    return url.string();
  }
};

} // namespace reader
