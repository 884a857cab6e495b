/*
 * Maps each book format to its index name and its stored extension, and finds a format again by
 * comparing against those same two functions, so a new format needs a case in toRaw and a place in
 * both search lists.
 */
#include "reader/library/ReaderBookFormat.h"

#include "foundation/AsciiText.h"

std::string_view toRaw(ReaderBookFormat format) {
  switch (format) {
  case ReaderBookFormat::epub: return "epub";
  case ReaderBookFormat::rar: return "rar";
  case ReaderBookFormat::text: return "text";
  case ReaderBookFormat::zip: return "zip";
  }
  return "epub";
}

std::optional<ReaderBookFormat> readerBookFormatFromRaw(std::string_view raw) {
  for (const auto format :
       {ReaderBookFormat::epub, ReaderBookFormat::rar, ReaderBookFormat::text, ReaderBookFormat::zip})
    if (toRaw(format) == raw) return format;
  return std::nullopt;
}

std::string_view storedExtension(ReaderBookFormat format) {
  return format == ReaderBookFormat::text ? "txt" : toRaw(format);
}

std::optional<ReaderBookFormat> readerBookFormat(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (extension.empty()) return std::nullopt;
  // The extension still has its dot here, so ".TXT" becomes "txt"; substr(1) would throw on an
  // empty string, hence the return above.
  extension = foundation::asciiLowercased(std::string_view(extension).substr(1));
  for (const auto format :
       {ReaderBookFormat::epub, ReaderBookFormat::rar, ReaderBookFormat::text, ReaderBookFormat::zip})
    if (storedExtension(format) == extension) return format;
  return std::nullopt;
}
