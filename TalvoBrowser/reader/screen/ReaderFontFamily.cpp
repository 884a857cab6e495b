/*
 * Holds the fixed facts about each font family in one table and derives its stored name, text
 * keys, file name and download address from there. The enum value is the table index, and the way
 * back from a stored name searches the same rows, so both directions agree. An empty file or
 * address is passed on as no value. For a downloadable family, a user setting takes precedence
 * over the address in the table.
 */
#include "reader/screen/ReaderFontFamily.h"

#include <fmt/format.h>

#include "language/LocalizationKey.h"
#include "runtime/UserDefaults.h"

namespace reader {
namespace {

struct FamilyEntry {
  std::string_view raw;
  std::string_view title;
  std::string_view pickerTitle;
  std::string_view description;
  std::string_view file;
  std::string_view url;
};

constexpr std::array<FamilyEntry, 4> familyTable = {{
    {"system", l10nKey("reader.font.system"), l10nKey("reader.font.systemPicker"),
     l10nKey("reader.font.systemDescription"), "", ""},
    {"notoSansCJK", l10nKey("reader.font.notoSansCJK"), l10nKey("reader.font.notoSansCJK"),
     l10nKey("reader.font.notoSansDescription"), "NotoSansCJKsc-Regular.otf",
     "https://raw.githubusercontent.com/notofonts/noto-cjk/main/Sans/OTF/SimplifiedChinese/NotoSansCJKsc-Regular.otf"},
    {"notoSerifCJK", l10nKey("reader.font.notoSerifCJK"), l10nKey("reader.font.notoSerifCJK"),
     l10nKey("reader.font.notoSerifDescription"), "NotoSerifCJKsc-Regular.otf",
     "https://raw.githubusercontent.com/notofonts/noto-cjk/main/Serif/OTF/SimplifiedChinese/"
     "NotoSerifCJKsc-Regular.otf"},
    {"marloWenKai", l10nKey("reader.font.marloWenKai"), l10nKey("reader.font.marloWenKai"),
     l10nKey("reader.font.marloDescription"), "MARLOWenKai-Regular.ttf",
     "https://github.com/marlo/MarloWenKai/releases/latest/download/MARLOWenKai-Regular.ttf"},
}};

// Unchecked index: the rows have to stay in enum order, from system at 0 to marloWenKai at 3.
const FamilyEntry& entry(ReaderFontFamily family) { return familyTable[static_cast<std::size_t>(family)]; }

} // namespace

std::string_view toRaw(ReaderFontFamily family) { return entry(family).raw; }

// The comparison is exact, including case, so "notosanscjk" finds nothing.
std::optional<ReaderFontFamily> readerFontFamilyFromRaw(std::string_view raw) {
  for (const auto family : allReaderFontFamilies)
    if (entry(family).raw == raw) return family;
  return std::nullopt;
}

std::string_view titleKey(ReaderFontFamily family) { return entry(family).title; }
std::string_view pickerTitleKey(ReaderFontFamily family) { return entry(family).pickerTitle; }
std::string_view descriptionKey(ReaderFontFamily family) { return entry(family).description; }

// The name comes from the table and not from the address, so a changed download setting still
// stores the file under the same name.
std::optional<std::string_view> fileName(ReaderFontFamily family) {
  if (entry(family).file.empty()) return std::nullopt;
  return entry(family).file;
}

std::optional<std::string_view> defaultDownloadURL(ReaderFontFamily family) {
  if (entry(family).url.empty()) return std::nullopt;
  return entry(family).url;
}

// For marloWenKai this gives "talvo.reader.font-download-url.marloWenKai.v1". Changing a raw value
// would therefore also lose sight of an address stored under the old key.
std::string downloadURLKey(ReaderFontFamily family) {
  return fmt::format("talvo.reader.font-download-url.{}.v1", toRaw(family));
}

std::optional<std::string> downloadURL(ReaderFontFamily family) {
  // A family without a default address ends here, before the settings are read, so a stored value
  // cannot make it downloadable.
  const auto fallback = defaultDownloadURL(family);
  if (!fallback) return std::nullopt;
  auto stored = runtime::UserDefaults::standard().stringValue(downloadURLKey(family));
  // An empty setting counts as unset and falls back to the default.
  return stored.empty() ? std::string(*fallback) : stored;
}

} // namespace reader
