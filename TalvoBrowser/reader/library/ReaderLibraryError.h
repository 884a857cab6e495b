#pragma once
// The shelf's own failures, and every failure its operations pass on.
#include <string>
#include <string_view>
#include <variant>

#include "export/epub/TalvoEPUBWriter.h"
#include "ledrum/StoreError.h"
#include "reader/formats/ReaderLoadError.h"
#include "runtime/FileStorage.h"

enum class ReaderLibraryError { emptyTitle, missingFile, unsupportedFormat };

std::string_view toRaw(ReaderLibraryError error);
std::string_view localizationKey(ReaderLibraryError error);

// What an import, replacement or opening may end with.
struct ReaderLibraryFailure {
  std::variant<ReaderLibraryError, ledrum::StoreError, runtime::FileError, TalvoEPUBWriteFailure,
               reader::ReaderLoadError>
      reason;

  // The text shown to the user, in the app language, and its localization key.
  std::string localizedDescription() const;
  std::string_view localizationKey() const;
  // For logs.
  std::string raw() const;
  bool operator==(const ReaderLibraryFailure&) const = default;
};
