#pragma once
// The size line of a script: its UTF-8 byte count in decimal units (1 kB is
// 1,000 bytes), written in the app language's locale, not the process's.
#include <cstdint>
#include <string>
#include <string_view>

std::string userScriptSizeText(std::uint64_t bytes, std::string_view languageTag);
