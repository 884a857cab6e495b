#pragma once
// The formats of books on the shelf, with their index names and extensions.
#include <filesystem>
#include <optional>
#include <string_view>

enum class ReaderBookFormat { epub, rar, text, zip };

std::string_view toRaw(ReaderBookFormat format);
std::optional<ReaderBookFormat> readerBookFormatFromRaw(std::string_view raw);
// From the file's extension in any letter case ("txt" is text); none for any other.
std::optional<ReaderBookFormat> readerBookFormat(const std::filesystem::path& file);
// The extension of stored and shared files.
std::string_view storedExtension(ReaderBookFormat format);
