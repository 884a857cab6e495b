#pragma once
// Books with a chosen number of chapter headings, for the loading suites.
#include "ReaderTestBooks.h"
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderDocument.h"

#include <string>
#include <vector>

namespace readertest {

// `count` lines "第N章 …" spaced `spacing` UTF-16 units apart; the first at
// `firstOffset` (an opening paragraph fills the text before it).
inline std::string chapterBook(int count, std::int64_t spacing = 2000, std::int64_t firstOffset = 0) {
  BookBuilder book;
  if (firstOffset > 0) book.line("这是一本书的开头，没有标题。").padTo(firstOffset);
  for (int n = 1; n <= count; ++n) {
    book.line("第" + chineseNumber(n) + "章 远行");
    book.padTo(firstOffset + spacing * n);
  }
  book.line("全书完。");
  return book.text();
}

// What the one-shot assembly makes of the text with the detector's headings.
inline std::pair<std::vector<std::string>, std::vector<reader::ReaderNavigationChapter>>
oneShot(const std::string& text, const std::string& title) {
  return reader::ReaderDocument::makeChunksAndChapters(text, title, reader::ReaderDocument::headings(text), false);
}

} // namespace readertest
