#pragma once
// Sizes and fractions as people read them, in the app language's locale
// rather than the process's: byte counts in decimal units (1 kB is 1,000
// bytes; bytes and kilobytes whole, megabytes with one decimal, gigabytes
// with two), counts and percentages.
#include <cstdint>
#include <string>
#include <string_view>

std::string byteCountText(std::uint64_t bytes, std::string_view languageTag);
// A whole number with the language's grouping and digits (1,234).
std::string countText(std::int64_t count, std::string_view languageTag);
// A number with at most that many decimals, without grouping (7,5 in German).
std::string decimalText(double value, int maximumFractionDigits, std::string_view languageTag);
// A short text of numbers {fmt} wrote ("3/12  6.25%", "1.25x") with the language's digits and decimal separator.
std::string languageDigits(std::string_view numbersText, std::string_view languageTag);
// A day written "2026-12-15" as the language writes a day ("15. Dezember 2026"); the text itself when it is no day.
std::string dayText(std::string_view isoDay, std::string_view languageTag);
// 0.5 reads as fifty per cent.
std::string percentText(double fraction, std::string_view languageTag);
