/*
 * Handles the cover-title command by printing the display title for one text. Other commands give
 * no status, so the caller can go on.
 */
#include "CoverTitleProbe.h"

#include <iostream>
#include <string_view>

#include "reader/bookshelf/covers/ReaderBookCoverStyle.h"

std::optional<int> runCoverTitleProbe(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "cover-title") return std::nullopt;
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " cover-title TEXT\n";
    return 2;
  }
  std::cout << readerBookCoverDisplayTitle(argv[2]) << "\n";
  return 0;
}
