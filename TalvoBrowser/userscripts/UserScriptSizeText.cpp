/*
 * Passes the byte count and language tag on to the shared formatter.
 */
#include "userscripts/UserScriptSizeText.h"

#include "language/ByteCountText.h"

std::string userScriptSizeText(std::uint64_t bytes, std::string_view languageTag) {
  return byteCountText(bytes, languageTag);
}
