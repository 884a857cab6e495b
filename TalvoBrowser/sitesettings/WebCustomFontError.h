#pragma once
// Why a font file the user picked was not imported.
#include <string_view>

enum class WebCustomFontError {
  unsupportedType, // not otf, ttf, woff or woff2 by its name
  fileTooLarge,    // over WebCustomFontStore::maximumFileSize
  invalidFont,     // the bytes are not a font of that type
  readFailed,      // the picked file could not be read
  writeFailed,     // the font could not be stored
};

std::string_view toRaw(WebCustomFontError error);
// The text shown in the import alert.
const char* descriptionKey(WebCustomFontError error);
