#pragma once
// Which legacy encoding a book's bytes are in, by a charset detector (ICU's),
// before any trial decoding: every Big5 text is also valid GB 18030 and most
// Latin-1 and Windows-1251 texts are too, so trying encodings in a fixed
// order cannot tell them apart.
#include <cstddef>
#include <optional>
#include <string_view>

namespace reader {

// Only the start of the data is looked at: enough for any book, and a
// detector pass over 32 MiB would take seconds.
inline constexpr std::size_t encodingDetectionSampleBytes = 64 * 1024;

// The ICU converter name of the detector's best answer among the encodings
// books are read in ("GB18030", "Big5", "Shift_JIS", "EUC-KR", "windows-1251",
// "windows-1252", "ISO-8859-1"), when its confidence reaches the one measured
// for that encoding; none for data without bytes beyond ASCII.
std::optional<std::string_view> detectedLegacyEncoding(std::string_view data);

} // namespace reader
