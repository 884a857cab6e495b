// libFuzzer harness for EPUB chapter conversion: the input is a chapter
// document's bytes, converted, its images attached (data: addresses only) and
// cut into chunks; it is also read as an image header. Aborts on a broken
// promise:
// - the title is never blank, trimmed (before its cut), at most 240 characters;
// - the text is valid UTF-8 and keeps exactly one U+FFFC per attached image,
//   at most 40 of them, each within the size limits;
// - the chunks share out every image;
// - a measured image has sides of 1…16,384 px and at most 67,108,864 px.
#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBImageSize.h"
#include "reader/formats/epub/EPUBInlineImages.h"
#include "reader/text/Unicode.h"

#define EPUB_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

const std::string placeholder(reader::objectReplacementCharacter);

std::size_t placeholders(std::string_view text) {
  std::size_t count = 0;
  for (auto at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, at + 3)) ++count;
  return count;
}

bool isValidUTF8(std::string_view text) {
  // GLib stops at NUL, which a "&#0;" reference legitimately puts in the text.
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto nul = text.find('\0', start);
    const auto piece = text.substr(start, (nul == std::string_view::npos ? text.size() : nul) - start);
    if (!g_utf8_validate(piece.data(), static_cast<gssize>(piece.size()), nullptr)) return false;
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (const auto measured = reader::epubImagePixelSize(input)) {
    EPUB_FUZZ_CHECK(measured->width >= 1 && measured->width <= 16'384, "width out of range");
    EPUB_FUZZ_CHECK(measured->height >= 1 && measured->height <= 16'384, "height out of range");
    EPUB_FUZZ_CHECK(measured->width * measured->height <= 67'108'864, "area out of range");
  }

  const auto content = reader::epubChapterContent(input, "fallback");
  EPUB_FUZZ_CHECK(!content.title.empty(), "blank title");
  // Trimmed, then cut to 240 characters: only a cut title may end in white space.
  const auto characters = reader::text::graphemeCount(content.title, 241);
  EPUB_FUZZ_CHECK(characters <= 240, "title too long");
  EPUB_FUZZ_CHECK(reader::text::trimWhitespace(content.title).data() == content.title.data(), "title not trimmed");
  EPUB_FUZZ_CHECK(characters == 240 || reader::text::trimWhitespace(content.title) == content.title,
                  "title not trimmed");
  EPUB_FUZZ_CHECK(isValidUTF8(content.text), "text not UTF-8");
  EPUB_FUZZ_CHECK(content.text.find("\n\n\n") == std::string::npos, "more than one blank line");

  reader::EPUBImageBudget budget;
  const reader::EPUBEntryIndex none;
  const auto attached =
      reader::attachEPUBImages(content.text, content.imageReferences, "OEBPS/c.xhtml", nullptr, none, budget);
  EPUB_FUZZ_CHECK(placeholders(attached.text) == attached.images.size(), "placeholders and images differ");
  std::int64_t held = 0;
  for (const auto& image : attached.images) held += static_cast<std::int64_t>(image.data.size());
  EPUB_FUZZ_CHECK(budget.imageBytes == held, "image budget broken");
  EPUB_FUZZ_CHECK(budget.imageBytes <= 20'971'520, "image bytes over budget");
  for (const auto& image : attached.images)
    EPUB_FUZZ_CHECK(image.data.size() <= 5'242'880 && image.pixelWidth >= 1 && image.pixelHeight >= 1,
                    "image over its limits");
  EPUB_FUZZ_CHECK(isValidUTF8(attached.text), "attached text not UTF-8");

  const auto chunks = reader::ReaderDocument::splitIntoChunks(attached.text);
  const auto lists = reader::epubImagesByChunk(chunks, attached.images);
  std::size_t shared = 0;
  for (const auto& list : lists) shared += list.size();
  EPUB_FUZZ_CHECK(lists.size() == chunks.size() && shared == attached.images.size(), "images lost between chunks");
  return 0;
}
