/*
 * Turns whatever ended a shelf operation into text for the user, a localization key or a string
 * for logs. The failure keeps the original error in the variant `reason`, and the conversions pick
 * their answer by the type held there. localizedDescription() first looks for writes the system
 * refused and leaves the rest to localizationKey().
 */
#include "reader/library/ReaderLibraryError.h"

#include "language/AppLanguage.h"
#include "language/StoreNoticeText.h"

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

std::string_view ReaderLibraryFailure::localizationKey() const {
  // One overload for each alternative of `reason`: std::visit does not compile while an
  // alternative has no matching one.
  struct Key {
    // The leading :: is needed, because inside this member function the plain name finds the
    // member localizationKey() and hides the free functions.
    std::string_view operator()(ReaderLibraryError error) const { return ::localizationKey(error); }
    std::string_view operator()(ledrum::StoreError) const { return "reader.saveFailed"; }
    std::string_view operator()(runtime::FileError error) const {
      return error == runtime::FileError::notFound ? "reader.missingFile" : "reader.saveFailed";
    }
    std::string_view operator()(const TalvoEPUBWriteFailure& failure) const { return ::localizationKey(failure); }
    std::string_view operator()(const reader::ReaderLoadError& error) const { return error.localizationKey(); }
  };
  return std::visit(Key{}, reason);
}

std::string ReaderLibraryFailure::localizedDescription() const {
  // A write the system refused says why, as the other stores' notices do.
  if (const auto* error = std::get_if<runtime::FileError>(&reason)) {
    switch (*error) {
    case runtime::FileError::diskFull:
    case runtime::FileError::readOnly:
    case runtime::FileError::notPermitted:
    case runtime::FileError::folderNotLocked:
      return AppLanguage::localized("reader.saveFailedBecause", storeFailureReason(*error));
    // Other file errors leave the switch for the plain text below: notFound reads as
    // "reader.missingFile", the rest as "reader.saveFailed".
    default: break;
    }
  }
  return AppLanguage::localized(localizationKey());
}

std::string ReaderLibraryFailure::raw() const {
  struct Raw {
    std::string operator()(ReaderLibraryError error) const { return std::string(toRaw(error)); }
    std::string operator()(ledrum::StoreError error) const { return std::string(ledrum::toRaw(error)); }
    std::string operator()(runtime::FileError error) const {
      // The number is the enumerator's value, so reordering runtime::FileError changes what a
      // logged number means.
      return "file error " + std::to_string(static_cast<int>(error));
    }
    std::string operator()(const TalvoEPUBWriteFailure& failure) const { return std::string(toRaw(failure.kind)); }
    std::string operator()(const reader::ReaderLoadError& error) const { return error.toRaw(); }
  };
  return std::visit(Raw{}, reason);
}
