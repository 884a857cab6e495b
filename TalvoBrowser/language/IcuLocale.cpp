/*
 * Passes the tag to ICU with its explicit length, so the view needs no terminating null.
 */
#include "language/IcuLocale.h"

icu::Locale icuLocaleOf(std::string_view languageTag) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale =
      icu::Locale::forLanguageTag(icu::StringPiece(languageTag.data(), static_cast<int32_t>(languageTag.size())), status);
  return U_FAILURE(status) ? icu::Locale::getRoot() : locale;
}
