#pragma once
// Which legacy encoding a book's bytes are in, by charset detectors
// (uchardet, then ICU's), before any trial decoding: every Big5 text is also
// valid GB 18030 and most Latin-1 and Windows-1251 texts are too, so trying
// encodings in a fixed order cannot tell them apart.
#include <cstddef>
#include <optional>
#include <string_view>

namespace reader {

// Only the start of the data is looked at: enough for any book, and a
// detector pass over 32 MiB would take seconds.
inline constexpr std::size_t encodingDetectionSampleBytes = 64 * 1024;

// The ICU converter name of the encoding the detectors are sure of, any the
// converters know; none for data without bytes beyond ASCII or ISO 2022
// escapes, or when neither detector is sure.
std::optional<std::string_view> detectedLegacyEncoding(std::string_view data);

// The Windows code page the converter's languages were written in: its
// Windows superset (ISO-8859-2: windows-1250), the code page of the same
// letters (IBM852: windows-1250), else the converter itself.
std::string_view windowsFamily(std::string_view converter);

// Whether the converter reads a Latin-script language in one byte per letter
// (windows-1250, windows-1252, ISO-8859-2 and the like).
bool isLatinScript(std::string_view converter);

// False when the converter is a Latin-script one and most bytes beyond ASCII
// at the start of the data come in runs of three or more, as multi-byte text
// does and Latin-script text does not; true otherwise.
bool isLatinScriptReadable(std::string_view converter, std::string_view data);

// Whether the data switches character sets with ISO 2022 escapes (ESC $ or
// ESC ( ), as ISO-2022-JP and ISO-2022-KR texts do in plain 7-bit bytes.
bool hasIso2022Escapes(std::string_view data);

} // namespace reader
