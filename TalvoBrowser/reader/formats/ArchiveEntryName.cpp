/*
 * Turns the raw bytes of archive entry names into UTF-8 text and picks the part of a path to show.
 * The names of one archive are first pooled to detect a shared legacy encoding, and that result is
 * then handed to the decoder for each entry. The decoder tries one encoding after another through
 * a strict converter, whose empty result means "try the next".
 */
#include "reader/formats/ArchiveEntryName.h"

#include "foundation/AsciiText.h"
#include "reader/formats/LanguageLegacyEncoding.h"
#include "reader/formats/TextEncodingDetection.h"
#include "runtime/GLibOwnership.h"

#include <glib.h>
#include <unicode/ucnv.h>

#include <memory>
#include <vector>

namespace reader {
namespace {

// Empty when a byte sequence is not valid in the encoding.
std::string fromEncoding(std::string_view raw, const std::string& encoding) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> converter(ucnv_open(encoding.c_str(), &status), ucnv_close);
  if (U_FAILURE(status)) return {};
  // ICU substitutes invalid bytes by default, so without the stop callback a wrong encoding would
  // still yield text and the later candidates would never be tried.
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::vector<UChar> units(raw.size() * 2 + 4);
  const int32_t n = ucnv_toUChars(converter.get(), units.data(), static_cast<int32_t>(units.size()), raw.data(),
                                  static_cast<int32_t>(raw.size()), &status);
  if (U_FAILURE(status) || n <= 0) return {};
  glong written = 0;
  const runtime::GLibText utf8(
      g_utf16_to_utf8(reinterpret_cast<const gunichar2*>(units.data()), n, nullptr, &written, nullptr));
  if (!utf8) return {};
  return std::string(utf8.get(), static_cast<std::size_t>(written));
}

} // namespace

std::string archiveEntryDisplayName(std::string_view path) {
  std::string last;
  std::size_t i = 0;
  while (i < path.size()) {
    const auto end = path.find_first_of("/\\", i);
    const auto piece = path.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
    // Empty pieces are skipped, so "a//b/" gives "b" although it ends in a separator.
    if (!piece.empty()) last = piece;
    if (end == std::string_view::npos) break;
    i = end + 1;
  }
  return last.empty() ? std::string(path) : last;
}

bool isTextEntryName(std::string_view name) {
  // Only ASCII letters can fold to ".txt".
  return foundation::asciiLowercased(name).ends_with(".txt");
}

std::optional<std::string_view> detectedZipNameEncoding(const std::vector<std::string_view>& rawNames) {
  std::string joined;
  for (const auto name : rawNames) {
    if (joined.size() >= encodingDetectionSampleBytes) break;
    // Names that are valid UTF-8, plain ASCII among them, say nothing about the legacy encoding
    // and would only dilute the sample.
    if (g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr)) continue;
    joined.append(name).push_back('\n');
  }
  return detectedLegacyEncoding(joined);
}

std::string decodeZipEntryName(std::string_view raw, std::optional<std::string_view> detected,
                               const std::function<std::string()>& fallback) {
  return decodeZipEntryName(raw, detected, readerLanguageTag(), fallback);
}

std::string decodeZipEntryName(std::string_view raw, std::optional<std::string_view> detected,
                               std::string_view languageTag, const std::function<std::string()>& fallback) {
  // An empty name skips this return, converts to nothing below and so ends at the fallback.
  if (!raw.empty() && g_utf8_validate(raw.data(), static_cast<gssize>(raw.size()), nullptr)) return std::string(raw);
  if (detected) {
    if (auto named = fromEncoding(raw, std::string(*detected)); !named.empty()) return named;
  }
  // windows-1252 is also the answer for unlisted languages. It accepts nearly any bytes, so trying
  // it here would keep GB18030 and the fallback from being reached.
  if (const auto language = legacyEncodingForLanguage(languageTag); language != "windows-1252") {
    if (auto named = fromEncoding(raw, std::string(language)); !named.empty()) return named;
  }
  if (auto gb = fromEncoding(raw, "GB18030"); !gb.empty()) return gb;
  return fallback ? fallback() : std::string();
}

} // namespace reader
