#pragma once
// What the text reader hands its page-curl surface: the identity of each curl
// page (everything that changes how the page looks, so a page is drawn again
// only when one of them changes), the id of its background, and what a tap
// on the page does. Plain values and functions.
#include <cstdint>
#include <string>

#include "reader/layout/ReaderGeometryTypes.h"
#include "reader/surfaces/ReaderNativeCurlCommand.h"

namespace reader {

struct TextReaderCurlPageIdentity {
  std::int64_t chunkIndex = 0;
  std::int64_t pageIndex = 0;
  std::int64_t spreadCount = 1;
  std::string layoutID; // empty: no document
  ReaderRect contentRect;
  ReaderRect statusFrame;
  std::int64_t themeRawValue = 0;
  std::int64_t backgroundTextureRawValue = -1; // -1 in night mode
  std::string findQuery;
  std::int64_t findMatchChunk = -1; // -1: no active match
  std::int64_t findMatchLocation = 0;
  std::int64_t chapterCurrentPage = 1;
  std::int64_t chapterTotalPages = 1;
};

// Thirteen parts joined with ":".
std::string curlPageID(const TextReaderCurlPageIdentity& identity);
// "theme:texture".
std::string curlBackgroundID(std::int64_t themeRawValue, std::int64_t backgroundTextureRawValue);

struct TextReaderCurlTapState {
  bool panelOpen = false;
  bool findVisible = false;
  bool canTurnBackward = false;
  bool canTurnForward = false;
};

// Left third back, middle third above 80 % of the height the controls, the rest forward.
ReaderNativeCurlTapAction curlTapAction(ReaderPoint location, ReaderSize size, const TextReaderCurlTapState& state);

} // namespace reader
