/*
 * Builds a reader document from raw bytes: decodes the text, finds its headings, cuts it into
 * chunks and records the chunk at which each chapter starts. Headings come from the chapter index
 * cache when it holds a complete entry for the source, and are otherwise detected and saved there.
 * Heading positions are UTF-16 offsets while the text is UTF-8, so they are converted to byte
 * offsets before anything is cut.
 */
#include "reader/formats/ChineseTextDetection.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPrefaceTitle.h"
#include "reader/text/Unicode.h"

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

namespace reader {
namespace {

using Heading = ReaderChapterDetector::Heading;

// Byte offsets of UTF-16 offsets, in one pass over the text. Offsets past the
// end clamp to the end; one inside a surrogate pair to that character's start.
std::vector<std::size_t> byteOffsets(std::string_view text, const std::vector<std::int64_t>& utf16Offsets) {
  // Sorting indices rather than the offsets lets one forward pass answer them all while each
  // result still lands at its caller's position.
  std::vector<std::size_t> order(utf16Offsets.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return utf16Offsets[a] < utf16Offsets[b]; });
  std::vector<std::size_t> bytes(utf16Offsets.size(), text.size());
  std::size_t units = 0;
  std::size_t i = 0;
  std::size_t k = 0;
  while (k < order.size()) {
    const std::int64_t wanted = std::max<std::int64_t>(utf16Offsets[order[k]], 0);
    if (i >= text.size()) {
      bytes[order[k++]] = text.size();
      continue;
    }
    std::size_t next = i;
    const char32_t c = text::nextCodePoint(text, next);
    // In "a😀b" offset 2 falls inside the emoji: one unit is passed and the emoji would bring it to
    // 3, so the answer is byte 1, where the emoji starts. Offset 3 gives byte 5. The text position
    // stays put after an answer, so equal offsets get equal bytes.
    if (static_cast<std::int64_t>(units + text::utf16UnitsOf(c)) > wanted) {
      bytes[order[k++]] = i;
      continue;
    }
    units += text::utf16UnitsOf(c);
    i = next;
  }
  return bytes;
}

std::string modificationTimeText(double seconds) {
  std::string s = fmt::format("{}", seconds);
  // Whole seconds print without a fraction, so 5 becomes "5.0". The letters keep exponents, "inf"
  // and "nan" from getting a suffix.
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";
  return s;
}

} // namespace

std::vector<std::string> ReaderDocument::splitIntoChunks(std::string_view text) {
  std::vector<std::string> chunks;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t limit = text::advanceGraphemes(text, start, chunkCharacterLimit);
    std::size_t cut = limit;
    if (limit < text.size()) {
      const auto piece = text.substr(start, limit - start);
      const auto lf = piece.rfind('\n');
      // The line feed stays at the end of the earlier chunk, so the chunks joined together give
      // back the text. A line feed at position 0 is ignored, as cutting there would leave a chunk
      // holding nothing else.
      if (lf != std::string_view::npos && lf != 0) cut = start + lf + 1;
    }
    chunks.emplace_back(text.substr(start, cut - start));
    start = cut;
  }
  return chunks;
}

std::pair<std::vector<std::string>, std::vector<ReaderNavigationChapter>> ReaderDocument::makeChunksAndChapters(
    std::string_view text, std::string_view title, const std::optional<std::vector<Heading>>& givenHeadings,
    bool detectsHeadings) {
  std::vector<Heading> chosen;
  // Complete strict headings win even over given ones, and looser detection runs only when neither
  // exists. With detection off, the given headings are used as they are.
  if (detectsHeadings) {
    if (auto strict = ReaderChapterDetector::completeStrictHeadings(text)) chosen = std::move(*strict);
    else if (givenHeadings) chosen = *givenHeadings;
    else chosen = ReaderChapterDetector::detectHeadings(text);
  } else if (givenHeadings) {
    chosen = *givenHeadings;
  }

  std::vector<std::string> chunks;
  std::vector<ReaderNavigationChapter> chapters;
  if (!chosen.empty()) {
    // Sections run from one heading to the next, so text before the first heading would be lost. A
    // first heading that is itself a preface title is stretched back to 0; otherwise a preface
    // heading is put in front.
    if (chosen.front().start > 0) {
      if (isReaderPrefaceTitle(chosen.front().title)) chosen.front().start = 0;
      else chosen.insert(chosen.begin(), Heading{localizedReaderPrefaceTitle(text), 0});
    }
    std::vector<std::int64_t> starts;
    starts.reserve(chosen.size());
    for (const auto& h : chosen) starts.push_back(h.start);
    const auto bytes = byteOffsets(text, starts);
    for (std::size_t i = 0; i < chosen.size(); ++i) {
      const std::size_t from = bytes[i];
      // Headings out of order would make the length negative and wrap around; the maximum turns
      // such a section into an empty one.
      const std::size_t to = std::max(from, i + 1 < chosen.size() ? bytes[i + 1] : text.size());
      auto section = splitIntoChunks(text.substr(from, to - from));
      // An empty section gets no chapter, so of two headings at the same offset only the later one
      // remains.
      if (section.empty()) continue;
      // The index is taken before the section is appended: if the first section fills 3 chunks,
      // the second chapter starts at chunk 3.
      chapters.push_back({chosen[i].title, static_cast<std::int64_t>(chunks.size())});
      std::move(section.begin(), section.end(), std::back_inserter(chunks));
    }
  } else {
    chunks = splitIntoChunks(text);
  }
  // A document always has a chunk and a chapter, even for an empty text.
  if (chunks.empty()) chunks.emplace_back(text);
  if (chapters.empty()) chapters.push_back({std::string(title), 0});
  return {std::move(chunks), std::move(chapters)};
}

std::vector<ReaderChapterDetector::Heading> ReaderDocument::headings(std::string_view text) {
  if (auto strict = ReaderChapterDetector::completeStrictHeadings(text)) return std::move(*strict);
  return ReaderChapterDetector::detectHeadings(text);
}

std::vector<ReaderChapterDetector::Heading> ReaderDocument::headings(
    std::string_view text, const std::optional<ReaderChapterIndexCache::Key>& cacheIdentity) {
  if (cacheIdentity) {
    // An incomplete cached index is passed over, and the full detection below then saves a
    // complete one.
    if (auto cached = ReaderChapterIndexCache::loadHeadings(*cacheIdentity, text); cached && cached->isComplete)
      return std::move(cached->headings);
  }
  auto detected = headings(text);
  if (cacheIdentity) ReaderChapterIndexCache::saveComplete(detected, *cacheIdentity, text);
  return detected;
}

std::expected<ReaderDocument, ReaderDocumentError> ReaderDocument::makeDocument(
    std::string_view data, std::string_view title, const std::optional<std::string>& sourceKey) {
  auto text = decodeText(data);
  if (!text) return std::unexpected(text.error());
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = std::string(title);
  std::optional<ReaderChapterIndexCache::Key> cacheIdentity;
  if (sourceKey) cacheIdentity = ReaderChapterIndexCache::key(*sourceKey, *text);
  auto [chunks, chapters] = makeChunksAndChapters(*text, title, headings(*text, cacheIdentity), true);
  // The language check must read the chunks before they are moved into the document, and the image
  // list below is sized from the document's own chunks after the move.
  document.supportsChineseConversion = isChineseReaderText(chunks);
  document.chunks = std::move(chunks);
  document.chapters = std::move(chapters);
  document.inlineImagesByChunk.assign(document.chunks.size(), {});
  document.isComplete = true;
  return document;
}

std::optional<std::string> ReaderDocument::sourceKey(const std::filesystem::path& file,
                                                     const std::optional<std::string>& entryKey) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  std::string path = file.lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const double modified = static_cast<double>(info.st_mtim.tv_sec) + static_cast<double>(info.st_mtim.tv_nsec) / 1e9;
  // A change of size or modification time gives a new key, so headings cached for the old content
  // are not looked up. The entry key tells apart the books inside one archive.
  return fmt::format("{}\n{}\n{}\n{}", path, static_cast<long long>(info.st_size), modificationTimeText(modified),
                     entryKey.value_or(""));
}

std::string ReaderDocument::hexString(const std::vector<std::uint8_t>& digest) {
  std::string out;
  out.reserve(digest.size() * 2);
  // Two digits for each byte keep the leading zero: 10 becomes "0a".
  for (const auto byte : digest) out += fmt::format("{:02x}", byte);
  return out;
}

} // namespace reader
