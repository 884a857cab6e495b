#pragma once
// The one document model every book format is loaded into: the text cut into
// chunks, the chapter list, the images placed inside the text, and two flags.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/chapters/ReaderChapterIndexCache.h"
#include "reader/formats/ReaderChunkList.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/Date.h"
#include "foundation/JsonCoding.h"
#include "foundation/UUID.h"

namespace reader {

enum class ReaderDocumentError {
  fileTooLarge,
  noReadableText,
  noTextEntries,
  invalidArchive,
  tooManyFiles, // an archive over the entry limit: large, not damaged
  tooMuchText,  // a book whose text, without its markup, is over the limit
  chapterTooLarge, // one of a book's chapter files is over the size a chapter may have
};

// The localisation key of an error's description.
std::string_view localizationKey(ReaderDocumentError error);
// The description in the language the user chose for the application.
std::string localizedDescription(ReaderDocumentError error);

struct ReaderNavigationChapter {
  std::string title;
  std::int64_t chunkIndex = 0;

  std::int64_t id() const { return chunkIndex; }
  bool operator==(const ReaderNavigationChapter&) const = default;
};

struct ReaderInlineImage {
  std::string id;
  std::string data; // the bytes, when held (a data: address)
  std::int64_t pixelWidth = 0;
  std::int64_t pixelHeight = 0;
  std::string accessibilityLabel;
  // Reads the bytes from the book when they are not held: a picture's bytes
  // are read when its page is laid out and let go with the page, so a book
  // holds any number of pictures. Any thread.
  std::function<std::string()> read = {};

  std::string bytes() const { return read ? read() : data; }

  // The bytes are not compared: an image is known by its id, size and label.
  bool operator==(const ReaderInlineImage& other) const {
    return id == other.id && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight &&
           accessibilityLabel == other.accessibilityLabel;
  }
};

struct ReaderReadingProgress {
  std::optional<std::string> archiveEntryPath;
  std::int64_t chunkIndex = 0;
  std::int64_t totalChunks = 0;
  foundation::Date updatedAt;
  std::optional<std::int64_t> characterOffset; // UTF-16 units inside the chunk

  bool operator==(const ReaderReadingProgress&) const = default;
};

// The date follows the strategy of the encoder and decoder that embed the record.
foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ReaderReadingProgress& progress);
ReaderReadingProgress jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ReaderReadingProgress>);

struct ArchiveTextEntry {
  std::int64_t index = 0;
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::uint32_t> checksum; // CRC-32 of ZIP entries

  // Index, path, size and checksum (or "no-checksum"), one per line.
  std::string cacheKey() const;
};

// The order a book's pages run in, when the book states one.
enum class ReaderPageProgression { unstated, leftToRight, rightToLeft };

struct ReaderDocument {
  foundation::UUID id; // one identity per load, shared by all its snapshots
  std::string title;
  ReaderChunkList chunks; // shared, immutable texts: snapshots of one load share them
  std::vector<ReaderNavigationChapter> chapters;
  std::vector<std::vector<ReaderInlineImage>> inlineImagesByChunk;
  bool isComplete = true;
  bool supportsChineseConversion = false;
  ReaderPageProgression pageProgression = ReaderPageProgression::unstated;
  // The language the book states ("en-US"), empty when it states none: its region picks the voice.
  std::string languageTag;

  // The images of one chunk; none for an index outside the lists.
  const std::vector<ReaderInlineImage>& inlineImages(std::int64_t chunk) const;

  // Pages run from right to left: as the book states, else as its text's
  // first strongly directional character reads (Arabic, Hebrew...).
  bool readsRightToLeft() const;

  // Text decoding. The largest text book, which is also the largest file the Wi-Fi upload page
  // takes: a book it accepts is never refused for its size after the upload.
  static constexpr std::size_t maximumTextBytes = 50'000'000;
  // An encoding, by the name of the ICU converter that reads it.
  struct TextEncoding {
    std::string_view converter;
    bool operator==(const TextEncoding&) const = default;

    static const TextEncoding utf8, utf16LittleEndian, utf16BigEndian, utf32LittleEndian, utf32BigEndian, gb18030, big5,
        windows1252, isoLatin1;
  };
  // A byte order mark decides alone (UTF-32 marks before UTF-16 ones, which
  // they begin with). Otherwise UTF-16 first when line feeds or spaces stand
  // as whole code units of one byte order, then UTF-8 (after an ISO 2022
  // encoding the detectors name, whose 7-bit bytes are valid UTF-8 too), then
  // what the detectors are sure of, then the legacy encoding of the language
  // (a BCP 47 tag), then GB 18030, Big5, windows-1252 and Latin-1.
  static std::vector<TextEncoding> candidateEncodings(std::string_view data, std::string_view languageTag);
  static bool isReadableText(std::string_view text);
  // Valid UTF-8 is read as UTF-8: only control characters count against it, while zero-width and
  // other format characters (joiners, marks) are part of its text.
  static bool isReadableUtf8Text(std::string_view text);
  // In the reader's language (readerLanguageTag()).
  static std::expected<std::string, ReaderDocumentError> decodeText(std::string_view data);
  static std::expected<std::string, ReaderDocumentError> decodeText(std::string_view data,
                                                                    std::string_view languageTag);

  // Document assembly.
  static constexpr std::size_t chunkCharacterLimit = 4000;
  static std::vector<std::string> splitIntoChunks(std::string_view text);
  static std::pair<std::vector<std::string>, std::vector<ReaderNavigationChapter>>
  makeChunksAndChapters(std::string_view text, std::string_view title,
                        const std::optional<std::vector<ReaderChapterDetector::Heading>>& headings,
                        bool detectsHeadings);
  static std::vector<ReaderChapterDetector::Heading> headings(std::string_view text);
  // A complete cached record when there is one; otherwise detection, whose
  // result is then stored as the complete record.
  static std::vector<ReaderChapterDetector::Heading>
  headings(std::string_view text, const std::optional<ReaderChapterIndexCache::Key>& cacheIdentity);
  static std::expected<ReaderDocument, ReaderDocumentError> makeDocument(std::string_view data, std::string_view title,
                                                                         const std::optional<std::string>& sourceKey);
  static std::optional<std::string> sourceKey(const std::filesystem::path& file,
                                              const std::optional<std::string>& entryKey);
  static std::string hexString(const std::vector<std::uint8_t>& digest);
};

inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::utf8{"UTF-8"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::utf16LittleEndian{"UTF-16LE"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::utf16BigEndian{"UTF-16BE"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::utf32LittleEndian{"UTF-32LE"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::utf32BigEndian{"UTF-32BE"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::gb18030{"GB18030"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::big5{"Big5"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::windows1252{"windows-1252"};
inline constexpr ReaderDocument::TextEncoding ReaderDocument::TextEncoding::isoLatin1{"ISO-8859-1"};

} // namespace reader
