#pragma once
// What the reader screen opens: an EPUB, a text file, or a ZIP or RAR archive
// of text entries, with its title and, for library books, the book's id.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/UUID.h"

enum class ReaderArchiveFormat { rar, zip };

std::string_view toRaw(ReaderArchiveFormat format);
std::optional<ReaderArchiveFormat> readerArchiveFormatFromRaw(std::string_view raw);

struct ReaderPresentation {
  enum class Kind { epub, text, archive };
  Kind kind = Kind::epub;
  std::filesystem::path url;
  std::string title;
  std::optional<ReaderArchiveFormat> archiveFormat; // archives only
  std::optional<foundation::UUID> bookID;           // none for a file from outside the shelf

  static ReaderPresentation epub(std::filesystem::path url, std::string title, std::optional<foundation::UUID> bookID);
  static ReaderPresentation text(std::filesystem::path url, std::string title, std::optional<foundation::UUID> bookID);
  static ReaderPresentation archive(std::filesystem::path url, std::string title, ReaderArchiveFormat format,
                                    std::optional<foundation::UUID> bookID);

  // "epub:<path>", "text:<path>", "zip:<path>" or "rar:<path>"; title and book take no part.
  std::string id() const;
  bool operator==(const ReaderPresentation&) const = default;
};
