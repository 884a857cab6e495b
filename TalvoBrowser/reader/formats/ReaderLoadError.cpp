/*
 * Turns a load error into a translated message for the reader or a line for the log; only the log
 * line carries logDetail, which may hold paths.
 */
#include "reader/formats/ReaderLoadError.h"

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"

#include <fmt/format.h>

namespace reader {
namespace {

std::string_view fileErrorName(runtime::FileError error) { return runtime::toRaw(error); }

} // namespace

std::string_view ReaderLoadError::localizationKey() const {
  switch (kind) {
  case Kind::document: return reader::localizationKey(document);
  case Kind::file:
    // An oversized file gets the same message whether the file layer or the document check refused
    // it.
    return file == runtime::FileError::tooLarge ? reader::localizationKey(ReaderDocumentError::fileTooLarge)
                                                : l10nKey("reader.fileUnreadable");
  case Kind::archiveLibrary: return l10nKey("reader.archiveLibraryError");
  case Kind::cancelled: return l10nKey("reader.fileUnreadable");
  }
  // Reached only by a value outside the enum; without a default label, compilers can warn about an
  // unhandled kind.
  return l10nKey("reader.fileUnreadable");
}

std::string ReaderLoadError::localizedDescription() const { return AppLanguage::localized(localizationKey()); }

std::string ReaderLoadError::toRaw() const {
  switch (kind) {
  case Kind::document: return fmt::format("document: {}", reader::localizationKey(document));
  // With no detail given, the line ends in a space after the error name.
  case Kind::file: return fmt::format("file: {} {}", fileErrorName(file), logDetail);
  case Kind::archiveLibrary: return fmt::format("archive library: {}", logDetail);
  case Kind::cancelled: return "cancelled";
  }
  return "unknown";
}

} // namespace reader
