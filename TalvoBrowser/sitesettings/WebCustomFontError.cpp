/*
 * Turns an import failure into fixed text: toRaw gives the enumerator's own spelling and
 * descriptionKey a key for the alert text, both as string literals that stay valid for the whole
 * run.
 */
#include "sitesettings/WebCustomFontError.h"

std::string_view toRaw(WebCustomFontError error) {
  switch (error) {
  case WebCustomFontError::unsupportedType: return "unsupportedType";
  case WebCustomFontError::fileTooLarge: return "fileTooLarge";
  case WebCustomFontError::invalidFont: return "invalidFont";
  case WebCustomFontError::readFailed: return "readFailed";
  case WebCustomFontError::writeFailed: return "writeFailed";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator gets no case.
  return "invalidFont";
}

const char* descriptionKey(WebCustomFontError error) {
  switch (error) {
  case WebCustomFontError::unsupportedType: return "webFont.importUnsupported";
  case WebCustomFontError::fileTooLarge: return "webFont.importTooLarge";
  case WebCustomFontError::invalidFont: return "webFont.importInvalid";
  case WebCustomFontError::readFailed: return "webFont.importReadFailed";
  case WebCustomFontError::writeFailed: return "webFont.importWriteFailed";
  }
  return "webFont.importInvalid";
}
