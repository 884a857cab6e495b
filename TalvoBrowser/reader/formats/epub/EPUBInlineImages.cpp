/*
 * Puts a chapter's pictures in the place of its U+FFFC characters and later shares them out among
 * the chapter's chunks. attachEPUBImages pairs placeholders with references by position, loads
 * each source through loadEPUBImageData, measures it, and then either keeps the placeholder and
 * adds an image or writes the alternative text. Its result therefore holds exactly one placeholder
 * per image, and epubImagesByChunk depends on that when it deals images out by counting. The
 * caller's budget carries over from call to call and counts only bytes stored in the images.
 */
#include "reader/formats/epub/EPUBInlineImages.h"

#include "foundation/AsciiText.h"
#include "foundation/Base64.h"
#include "foundation/PercentEncoding.h"
#include "reader/formats/epub/EPUBImageSize.h"
#include "reader/formats/epub/EPUBPaths.h"
#include "reader/text/Unicode.h"

namespace reader {
namespace {

constexpr std::string_view dataImagePrefix = "data:image/";
constexpr char32_t placeholder = 0xFFFC;

std::optional<std::string> embeddedImageData(std::string_view source) {
  const auto comma = source.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string header = foundation::asciiLowercased(source.substr(0, comma));
  if (!header.starts_with(dataImagePrefix)) return std::nullopt;
  const auto payload = source.substr(comma + 1);
  // Base64 makes three bytes of four characters: a payload that cannot fit is refused before decoding.
  if (header.find(";base64") != std::string::npos) {
    // The slack of 3 covers rounding and padding: an image of exactly 5,242,880 bytes takes
    // 6,990,508 characters, which comes to 5,242,881 here and must still pass. The caller checks
    // the exact size after decoding.
    if (payload.size() / 4 * 3 > EPUBImageLimits::bytesPerImage + 3) return std::nullopt;
    return foundation::strictBase64Decode(payload);
  }
  return foundation::percentDecodeBytes(payload);
}

void appendWithoutPlaceholders(std::string& out, std::string_view text) {
  for (auto at = text.find(objectReplacementCharacter); at != std::string_view::npos;
       at = text.find(objectReplacementCharacter)) {
    out.append(text.substr(0, at));
    text.remove_prefix(at + objectReplacementCharacter.size());
  }
  out.append(text);
}

} // namespace

std::optional<EPUBLoadedImage> loadEPUBImageData(std::string_view rawSource, std::size_t k, std::string_view basePath,
                                                 const EPUBArchive* archive, const EPUBEntryIndex& entries) {
  const auto source = text::trimWhitespace(rawSource);
  // Only the prefix is lowercased, so a long payload is not copied just to be tested.
  if (source.size() >= dataImagePrefix.size() &&
      foundation::asciiLowercased(source.substr(0, dataImagePrefix.size())) == dataImagePrefix) {
    auto data = embeddedImageData(source);
    if (!data || data->size() > EPUBImageLimits::bytesPerImage) return std::nullopt;
    // Embedded data has no path of its own, so the position k keeps ids apart within a chapter.
    return EPUBLoadedImage{std::string(basePath) + "#embedded-" + std::to_string(k), std::move(*data), std::nullopt};
  }
  if (!archive) return std::nullopt;
  const auto path = resolveEPUBPath(source, basePath);
  if (!path) return std::nullopt;
  const auto entry = entries.find(normalizedArchivePath(*path));
  // The declared size spares a pointless read; the read itself is capped as well and must end
  // complete, so the declaration is not relied on alone.
  if (entry == entries.end() || entry->second.declaredSize > EPUBImageLimits::bytesPerImage) return std::nullopt;
  std::string data;
  if (archive->readCapped(entry->second, EPUBImageLimits::bytesPerImage, data) != EPUBArchive::CappedRead::complete)
    return std::nullopt;
  // The id is the entry's key in the index, so two references to one file get the same id. The
  // entry goes along so that the picture can be read again later.
  return EPUBLoadedImage{entry->first, std::move(data), entry->second};
}

EPUBAttachedText attachEPUBImages(std::string_view text, const std::vector<EPUBChapterImageReference>& references,
                                  std::string_view basePath, const EPUBArchive* archive, const EPUBEntryIndex& entries,
                                  EPUBImageBudget& budget, const std::shared_ptr<const EPUBPictureArchive>& pictures) {
  EPUBAttachedText result;
  result.text.reserve(text.size());
  std::size_t k = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    // nextCodePoint moves i past the character, so the bytes from start to i are copied as they
    // stand.
    const char32_t c = text::nextCodePoint(text, i);
    if (c != placeholder) {
      result.text.append(text, start, i - start);
      continue;
    }
    // Counts placeholders, not successes: a refused image still uses up its reference, and the
    // next placeholder keeps its own.
    ++k;
    if (k > references.size()) continue; // a placeholder without a reference is dropped
    const auto& reference = references[k - 1];
    // The alternative text stands in, without placeholders of its own that
    // would take the next image's place.
    const auto refuse = [&] { appendWithoutPlaceholders(result.text, reference.accessibilityLabel); };
    auto loaded = loadEPUBImageData(reference.source, k, basePath, archive, entries);
    if (!loaded) {
      refuse();
      continue;
    }
    const auto size = epubImagePixelSize(loaded->data);
    if (!size) {
      refuse();
      continue;
    }
    ReaderInlineImage image{std::move(loaded->id), {}, size->width, size->height, reference.accessibilityLabel, {}};
    if (pictures && loaded->entry) {
      // The closure shares ownership of the picture archive, which keeps it alive as long as the
      // image. The bytes loaded for measuring are dropped, so the budget is not charged.
      image.read = [pictures, entry = *loaded->entry, bytes = loaded->data.size()] {
        return pictures->read(entry, bytes);
      };
    } else {
      const auto bytes = static_cast<std::int64_t>(loaded->data.size());
      // A refusal leaves the budget as it was, so a smaller picture may still fit: with 20,000,000
      // bytes held, 1,000,000 more is refused but 900,000 is taken.
      if (budget.imageBytes + bytes > EPUBImageLimits::bytesPerBook) {
        refuse();
        continue;
      }
      budget.imageBytes += bytes;
      image.data = std::move(loaded->data);
    }
    result.text += objectReplacementCharacter;
    result.images.push_back(std::move(image));
  }
  return result;
}

std::vector<std::vector<ReaderInlineImage>> epubImagesByChunk(const std::vector<std::string>& chunks,
                                                              const std::vector<ReaderInlineImage>& images) {
  std::vector<std::vector<ReaderInlineImage>> lists;
  lists.reserve(chunks.size());
  std::size_t cursor = 0;
  for (const auto& chunk : chunks) {
    std::size_t placeholders = 0;
    for (auto at = chunk.find(objectReplacementCharacter); at != std::string::npos;
         at = chunk.find(objectReplacementCharacter, at + objectReplacementCharacter.size()))
      ++placeholders;
    // The cursor never passes the end, so the subtraction cannot wrap, and surplus placeholders
    // simply get no image. Chunks with 2, 0 and 1 placeholders split three images into lists of 2,
    // 0 and 1.
    const std::size_t take = std::min(placeholders, images.size() - cursor);
    lists.emplace_back(images.begin() + static_cast<std::ptrdiff_t>(cursor),
                       images.begin() + static_cast<std::ptrdiff_t>(cursor + take));
    cursor += take;
  }
  return lists;
}

} // namespace reader
