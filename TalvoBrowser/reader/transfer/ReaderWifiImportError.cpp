/*
 * Maps each transfer failure to a fixed identifier or a localization key, and a key to the
 * sentence a person reads. localizedMessage goes through both steps in the app's current language,
 * while readerWifiMessageIn lets its caller choose the language. The file limit is written in that
 * same language and passed along as an argument.
 */
#include "reader/transfer/ReaderWifiImportError.h"

#include "language/AppLanguage.h"
#include "language/ByteCountText.h"
#include "reader/transfer/ReaderWifiImportTarget.h"

std::string_view toRaw(ReaderWifiImportError error) {
  switch (error) {
  case ReaderWifiImportError::invalidRequest: return "invalidRequest";
  case ReaderWifiImportError::requestTooLarge: return "requestTooLarge";
  case ReaderWifiImportError::serviceStopped: return "serviceStopped";
  case ReaderWifiImportError::unsupportedFormat: return "unsupportedFormat";
  case ReaderWifiImportError::storageFailed: return "storageFailed";
  }
  // Reached only by a value outside the enum, such as one made by a cast; it then reads as an
  // invalid request.
  return "invalidRequest";
}

std::string_view localizationKey(ReaderWifiImportError error) {
  switch (error) {
  case ReaderWifiImportError::invalidRequest: return "reader.wifiInvalidRequest";
  case ReaderWifiImportError::requestTooLarge: return "reader.wifiRequestTooLarge";
  case ReaderWifiImportError::serviceStopped: return "reader.wifiServiceStopped";
  case ReaderWifiImportError::unsupportedFormat: return "reader.unsupportedFormat";
  case ReaderWifiImportError::storageFailed: return "reader.wifiStorageFailed";
  }
  return "reader.wifiInvalidRequest";
}

std::string localizedMessage(ReaderWifiImportError error) {
  return readerWifiMessageIn(AppLanguage::currentTag(), localizationKey(error));
}

std::string readerWifiFileLimitText(std::string_view tag) {
  return byteCountText(ReaderWifiLimits::maximumFileBytes, tag);
}

std::string readerWifiMessageIn(std::string_view tag, std::string_view key) {
  // A text without a placeholder ignores the argument.
  return AppLanguage::localizedIn(tag, key, readerWifiFileLimitText(tag));
}
