/*
 * Maps a language tag to the legacy encoding its texts were commonly saved in, and supplies the
 * tag of the reader's language. That tag is noted once by `noteReaderLanguage` and kept under a
 * mutex for later calls; until then each request asks the system. The encoding names are views of
 * string literals, so they outlive the lower-cased copy used for the lookup.
 */
#include "reader/formats/LanguageLegacyEncoding.h"

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"

#include <array>
#include <mutex>
#include <optional>

namespace reader {
namespace {

struct LanguageEncoding {
  std::string_view language; // the primary subtag
  std::string_view converter;
};

constexpr std::array languageEncodings{
    LanguageEncoding{"pl", "windows-1250"}, LanguageEncoding{"cs", "windows-1250"},
    LanguageEncoding{"sk", "windows-1250"}, LanguageEncoding{"hu", "windows-1250"},
    LanguageEncoding{"sl", "windows-1250"}, LanguageEncoding{"hr", "windows-1250"},
    LanguageEncoding{"bs", "windows-1250"}, LanguageEncoding{"ro", "windows-1250"},
    LanguageEncoding{"sq", "windows-1250"}, LanguageEncoding{"ru", "windows-1251"},
    LanguageEncoding{"uk", "windows-1251"}, LanguageEncoding{"be", "windows-1251"},
    LanguageEncoding{"bg", "windows-1251"}, LanguageEncoding{"sr", "windows-1251"},
    LanguageEncoding{"mk", "windows-1251"}, LanguageEncoding{"kk", "windows-1251"},
    LanguageEncoding{"el", "windows-1253"}, LanguageEncoding{"tr", "windows-1254"},
    LanguageEncoding{"az", "windows-1254"}, LanguageEncoding{"he", "windows-1255"},
    LanguageEncoding{"iw", "windows-1255"}, LanguageEncoding{"yi", "windows-1255"},
    LanguageEncoding{"ar", "windows-1256"}, LanguageEncoding{"fa", "windows-1256"},
    LanguageEncoding{"ur", "windows-1256"}, LanguageEncoding{"lt", "windows-1257"},
    LanguageEncoding{"lv", "windows-1257"}, LanguageEncoding{"et", "windows-1257"},
    LanguageEncoding{"vi", "windows-1258"}, LanguageEncoding{"th", "windows-874"},
    LanguageEncoding{"ja", "Shift_JIS"},    LanguageEncoding{"ko", "windows-949"},
};

// Traditional script, or a region that writes it.
bool isTraditionalChinese(std::string_view lowerTag) {
  // Expects a lower-cased tag. An explicit "hans" outweighs the region, so "zh-hans-hk" counts as
  // simplified while "zh-hk" counts as traditional.
  for (const std::string_view marker : {"hant", "-tw", "_tw", "-hk", "_hk", "-mo", "_mo"})
    if (lowerTag.find(marker) != std::string_view::npos) return lowerTag.find("hans") == std::string_view::npos;
  return false;
}

} // namespace

std::string_view legacyEncodingForLanguage(std::string_view languageTag) {
  const std::string lower = foundation::asciiLowercased(languageTag);
  // Locale names are accepted as well as language tags: "ru_RU.UTF-8" gives "ru" and so
  // windows-1251.
  const std::string_view language = std::string_view(lower).substr(0, lower.find_first_of("-_.@"));
  if (language == "zh") return isTraditionalChinese(lower) ? "Big5" : "GB18030";
  for (const auto& entry : languageEncodings)
    if (entry.language == language) return entry.converter;
  // An empty tag also ends here.
  return "windows-1252";
}

namespace {

std::mutex notedLanguageMutex;
std::optional<std::string> notedLanguage;

std::string systemLanguageTag() {
  const auto preferred = AppLanguage::systemPreferredLanguages();
  // `front()` must not be called on an empty list, hence "en" when the system names no language.
  return preferred.empty() ? std::string("en") : preferred.front();
}

} // namespace

void noteReaderLanguage() {
  auto stored = AppLanguage::storedTag();
  // The language is worked out before the lock is taken, so readers wait only for the assignment.
  // A stored choice goes before the system's language.
  std::string tag = stored.empty() ? systemLanguageTag() : std::move(stored);
  const std::lock_guard lock(notedLanguageMutex);
  notedLanguage = std::move(tag);
}

std::string readerLanguageTag() {
  {
    const std::lock_guard lock(notedLanguageMutex);
    // The string is copied while the lock is held, so a later note cannot change what the caller
    // received.
    if (notedLanguage) return *notedLanguage;
  }
  // This result is not kept, so a language noted later still takes effect.
  return systemLanguageTag();
}

} // namespace reader
