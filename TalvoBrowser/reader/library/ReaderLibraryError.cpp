#include "reader/library/ReaderLibraryError.h"

#include "language/AppLanguage.h"

std::string_view toRaw(ReaderLibraryError error) {
  switch (error) {
  case ReaderLibraryError::emptyTitle: return "emptyTitle";
  case ReaderLibraryError::missingFile: return "missingFile";
  case ReaderLibraryError::unsupportedFormat: return "unsupportedFormat";
  }
  return "missingFile";
}

std::string_view localizationKey(ReaderLibraryError error) {
  switch (error) {
  case ReaderLibraryError::emptyTitle: return "reader.bookNameRequired";
  case ReaderLibraryError::missingFile: return "reader.missingFile";
  case ReaderLibraryError::unsupportedFormat: return "reader.unsupportedFormat";
  }
  return "reader.missingFile";
}

std::string ReaderLibraryFailure::localizedDescription() const {
  struct Describe {
    std::string operator()(ReaderLibraryError error) const { return AppLanguage::localized(localizationKey(error)); }
    std::string operator()(ledrum::StoreError) const { return AppLanguage::localized("reader.saveFailed"); }
    std::string operator()(runtime::FileError error) const {
      return AppLanguage::localized(error == runtime::FileError::notFound ? "reader.missingFile" : "reader.saveFailed");
    }
    std::string operator()(const TalvoEPUBWriteFailure& failure) const { return ::localizedDescription(failure); }
    std::string operator()(const reader::ReaderLoadError& error) const { return error.localizedDescription(); }
  };
  return std::visit(Describe{}, reason);
}

std::string ReaderLibraryFailure::raw() const {
  struct Raw {
    std::string operator()(ReaderLibraryError error) const { return std::string(toRaw(error)); }
    std::string operator()(ledrum::StoreError error) const { return std::string(ledrum::toRaw(error)); }
    std::string operator()(runtime::FileError error) const {
      return "file error " + std::to_string(static_cast<int>(error));
    }
    std::string operator()(const TalvoEPUBWriteFailure& failure) const { return std::string(toRaw(failure.kind)); }
    std::string operator()(const reader::ReaderLoadError& error) const { return error.toRaw(); }
  };
  return std::visit(Raw{}, reason);
}
