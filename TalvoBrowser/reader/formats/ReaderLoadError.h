#pragma once
// Why a book load ended without a document: one of the document errors, the
// file system's refusal, the archive library's failure (its own message, which
// may hold paths, is for the log only) or the consumer's cancellation.
#include <string>
#include <string_view>

#include "reader/formats/ReaderDocument.h"
#include "runtime/FileStorage.h"

namespace reader {

struct ReaderLoadError {
  enum class Kind { document, file, archiveLibrary, cancelled };

  Kind kind = Kind::document;
  ReaderDocumentError document = ReaderDocumentError::noReadableText;
  runtime::FileError file = runtime::FileError::ioFailure;
  std::string logDetail;

  static ReaderLoadError of(ReaderDocumentError error) { return {Kind::document, error, {}, {}}; }
  static ReaderLoadError ofFile(runtime::FileError error, std::string detail = {}) {
    return {Kind::file, {}, error, std::move(detail)};
  }
  static ReaderLoadError archiveLibrary(std::string detail) {
    return {Kind::archiveLibrary, {}, {}, std::move(detail)};
  }
  static ReaderLoadError cancelled() { return {Kind::cancelled, {}, {}, {}}; }

  bool is(ReaderDocumentError error) const { return kind == Kind::document && document == error; }
  std::string_view localizationKey() const;
  std::string localizedDescription() const;
  // For logs: the kind, the case and the library's own message.
  std::string toRaw() const;
  bool operator==(const ReaderLoadError&) const = default;
};

} // namespace reader
