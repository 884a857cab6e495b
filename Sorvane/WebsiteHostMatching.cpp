/*
 * Normalises names with ICU and compares them label by label, so that clearing a host finds its
 * related records.
 */
#include "Sorvane/WebsiteHostMatching.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace sorvane {

std::string normalizedLowercase(std::string_view text) {
  icu::UnicodeString value = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  value.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // If ICU reports an error, the lowercased text is used without normalisation.
  if (U_SUCCESS(status)) {
    icu::UnicodeString normalized = nfc->normalize(value, status);
    if (U_SUCCESS(status)) value = normalized;
  }
  std::string out;
  value.toUTF8String(out);
  return out;
}

namespace {
bool endsWithDotThen(std::string_view text, std::string_view tail) {
  return text.size() > tail.size() && text.ends_with(tail) && text[text.size() - tail.size() - 1] == '.';
}
} // namespace

bool recordNameMatchesHost(std::string_view recordName, std::string_view host) {
  return recordName == host || endsWithDotThen(recordName, host) || endsWithDotThen(host, recordName);
}

} // namespace sorvane
