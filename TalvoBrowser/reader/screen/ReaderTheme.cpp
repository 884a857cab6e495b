/*
 * Looks up a theme's background, text colour and title key in one constant table, and turns a
 * stored number back into a theme. The three getters share one lookup that uses the enum value
 * itself as the index, so the table and the enum have to keep the same order.
 */
#include "reader/screen/ReaderTheme.h"

#include "language/LocalizationKey.h"

namespace reader {
namespace {

struct ThemeColors {
  ReaderColor background;
  ReaderColor text;
  std::string_view title;
};

constexpr ReaderColor oliveText = ReaderColor::rgb255(32, 36, 29);

// Row n belongs to the enumerator with value n: night is 5, so the sixth row is the black one. A
// row moved here alone would swap the looks of themes.
constexpr std::array<ThemeColors, 11> themeTable = {{
    {ReaderColor::rgb255(239, 242, 241), oliveText, l10nKey("reader.theme.mist")},
    {ReaderColor::rgb255(230, 225, 204), oliveText, l10nKey("reader.theme.paper")},
    {ReaderColor::rgb255(189, 206, 191), ReaderColor::rgb255(31, 42, 30), l10nKey("reader.theme.green")},
    {ReaderColor::rgb255(218, 225, 239), ReaderColor::rgb255(32, 41, 50), l10nKey("reader.theme.blue")},
    {ReaderColor::rgb255(216, 204, 164), ReaderColor::rgb255(47, 43, 27), l10nKey("reader.theme.wheat")},
    {ReaderColor{0, 0, 0, 1}, ReaderColor{0.6, 0.6, 0.6, 1}, l10nKey("reader.theme.night")},
    {ReaderColor::rgb255(248, 246, 238), oliveText, l10nKey("reader.theme.ivory")},
    {ReaderColor::rgb255(211, 214, 214), oliveText, l10nKey("reader.theme.ash")},
    {ReaderColor::rgb255(235, 217, 183), oliveText, l10nKey("reader.theme.sepia")},
    {ReaderColor::rgb255(207, 220, 202), oliveText, l10nKey("reader.theme.sage")},
    {ReaderColor::rgb255(235, 211, 209), oliveText, l10nKey("reader.theme.rose")},
}};

// The index is not checked, so a stored number has to pass readerThemeFromRaw first.
const ThemeColors& entry(ReaderTheme theme) { return themeTable[static_cast<std::size_t>(theme)]; }

} // namespace

std::optional<ReaderTheme> readerThemeFromRaw(std::int64_t raw) {
  // Tested while still signed, so a negative number cannot turn into a huge index: 10 gives rose,
  // while 11 and -1 give none.
  if (raw < 0 || raw >= static_cast<std::int64_t>(allReaderThemes.size())) return std::nullopt;
  return allReaderThemes[static_cast<std::size_t>(raw)];
}

ReaderColor backgroundColor(ReaderTheme theme) { return entry(theme).background; }
ReaderColor textColor(ReaderTheme theme) { return entry(theme).text; }
std::string_view titleKey(ReaderTheme theme) { return entry(theme).title; }

} // namespace reader
