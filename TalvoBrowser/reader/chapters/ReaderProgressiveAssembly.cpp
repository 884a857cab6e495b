/*
 * Cuts a prefix of the text into chapter sections and turns them into a chunk list with chapter
 * positions. build() first lays out the sections it wants, keeps the leading stored sections that
 * still match, chunks the others again, and then assembles the result from all of them. The stored
 * sections carry over between calls, so one object serves one text.
 */
#include "reader/chapters/ReaderProgressiveAssembly.h"

#include "reader/layout/ReaderPrefaceTitle.h"

#include <algorithm>

namespace reader {

ReaderProgressiveAssembly::ReaderProgressiveAssembly(std::string_view text, std::string title,
                                                     text::Utf16ByteIndex& index)
    : text(text), bookTitle(std::move(title)), index(index) {}

const std::string& ReaderProgressiveAssembly::prefaceTitle() {
  // Judged on the whole text, as the one-shot assembly does for a whole book.
  if (!preface) preface = localizedReaderPrefaceTitle(text);
  return *preface;
}

ReaderProgressiveAssembly::Result
ReaderProgressiveAssembly::build(const std::vector<ReaderChapterDetector::Heading>& given,
                                 std::int64_t endUTF16Offset) {
  const std::size_t end = index.byteOffset(endUTF16Offset);
  // Points at titles in the argument, bookTitle or the stored preface title, all of which stay in
  // place during the call.
  struct Wanted {
    const std::string* title;
    std::size_t from;
  };
  std::vector<Wanted> wanted;
  wanted.reserve(given.size() + 1);
  if (given.empty()) {
    wanted.push_back({&bookTitle, 0});
  } else {
    if (given.front().start > 0 && !isReaderPrefaceTitle(given.front().title)) wanted.push_back({&prefaceTitle(), 0});
    for (std::size_t i = 0; i < given.size(); ++i) {
      // A leading preface heading takes the opening text with it.
      const bool movesToStart = i == 0 && wanted.empty();
      wanted.push_back({&given[i].title, movesToStart ? 0 : std::min(index.byteOffset(given[i].start), end)});
    }
  }

  // Stops at the first section whose title or bounds differ. With A at 0 and B at 100, moving the
  // end from 300 to 500 keeps A and chunks B again.
  std::size_t kept = 0;
  for (; kept < wanted.size() && kept < sections.size(); ++kept) {
    const auto to = kept + 1 < wanted.size() ? std::max(wanted[kept].from, wanted[kept + 1].from) : end;
    const auto& s = sections[kept];
    if (s.title != *wanted[kept].title || s.from != wanted[kept].from || s.to != std::max(wanted[kept].from, to)) break;
  }
  sections.resize(kept);
  for (std::size_t i = kept; i < wanted.size(); ++i) {
    const std::size_t from = wanted[i].from;
    // Keeps the length from going negative if a start lies before the previous one.
    const std::size_t to = std::max(from, i + 1 < wanted.size() ? wanted[i + 1].from : end);
    Section section{*wanted[i].title, from, to, {}};
    for (auto& chunk : ReaderDocument::splitIntoChunks(text.substr(from, to - from)))
      section.chunks.push_back(std::make_shared<const std::string>(std::move(chunk)));
    sections.push_back(std::move(section));
  }

  Result result;
  std::size_t total = 0;
  for (const auto& s : sections) total += s.chunks.size();
  result.chunks.reserve(std::max<std::size_t>(total, 1));
  for (const auto& s : sections) {
    // A chapter records the index of its first chunk, so a section without chunks would point at
    // the next section's text.
    if (s.chunks.empty()) continue;
    result.chapters.push_back({s.title, static_cast<std::int64_t>(result.chunks.size())});
    for (const auto& chunk : s.chunks) result.chunks.pushShared(chunk);
  }
  // The result holds at least one chunk and one chapter, even for an empty prefix.
  if (result.chunks.empty()) result.chunks.emplace_back(text.substr(0, end));
  if (result.chapters.empty()) result.chapters.push_back({bookTitle, 0});
  return result;
}

} // namespace reader
