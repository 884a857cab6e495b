#pragma once
// The reader's font families: the system font and three CJK families that
// are downloaded on demand into "ReaderFonts". Stored by raw value.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace reader {

enum class ReaderFontFamily { system, notoSansCJK, notoSerifCJK, marloWenKai };

inline constexpr std::array<ReaderFontFamily, 4> allReaderFontFamilies = {
    ReaderFontFamily::system, ReaderFontFamily::notoSansCJK, ReaderFontFamily::notoSerifCJK,
    ReaderFontFamily::marloWenKai};
inline constexpr std::array<ReaderFontFamily, 3> downloadableReaderFontFamilies = {
    ReaderFontFamily::notoSansCJK, ReaderFontFamily::notoSerifCJK, ReaderFontFamily::marloWenKai};

std::string_view toRaw(ReaderFontFamily family);
// Exactly the four raw values; nothing for any other text.
std::optional<ReaderFontFamily> readerFontFamilyFromRaw(std::string_view raw);

std::string_view titleKey(ReaderFontFamily family);
std::string_view pickerTitleKey(ReaderFontFamily family);
std::string_view descriptionKey(ReaderFontFamily family);
// The file kept in "ReaderFonts"; none for the system font.
std::optional<std::string_view> fileName(ReaderFontFamily family);

// Where a family downloads from: a setting (one key per family) that
// defaults to the family's public location; none for the system font.
std::optional<std::string> downloadURL(ReaderFontFamily family);
std::optional<std::string_view> defaultDownloadURL(ReaderFontFamily family);
std::string downloadURLKey(ReaderFontFamily family);

} // namespace reader
