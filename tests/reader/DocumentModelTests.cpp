// GCC 12 reports false bounds errors for inlined std::string concatenation.
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#include "reader/formats/ReaderDocument.h"
#include "reader/layout/ReaderPrefaceTitle.h"

#include "language/AppLanguage.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;
using foundation::CodingOptions;
using foundation::DateCoding;

// Pins down the small value types around a reader document: image lookup by chunk, what equality
// and ids depend on, the JSON form of reading progress, error texts, archive entry keys and
// preface titles. Most cases build a value by position, so the order of a struct's fields matters
// here. The JSON cases go through foundation's coding functions, and the text cases compare with
// what AppLanguage returns for the same key.
TEST(ReaderDocumentModel, InlineImagesOutsideTheListsAreEmpty) {
  ReaderDocument document;
  document.chunks = {"a", "b"};
  ReaderInlineImage image{"img-1", "PNG", 10, 20, "A cat"};
  document.inlineImagesByChunk = {{}, {image}};
  // Indexes on either side of the list give an empty result instead of reading out of bounds.
  // Chunk 0 is inside the list but has no images, and a caller sees no difference.
  EXPECT_TRUE(document.inlineImages(-1).empty());
  EXPECT_TRUE(document.inlineImages(2).empty());
  EXPECT_TRUE(document.inlineImages(0).empty());
  ASSERT_EQ(document.inlineImages(1).size(), 1u);
  EXPECT_EQ(document.inlineImages(1)[0].id, "img-1");
}

TEST(ReaderDocumentModel, ImagesCompareWithoutTheirBytesChaptersWithTheirTitles) {
  // Two images with the same id, sizes and text are equal whatever their bytes, so a comparison
  // does not notice that the picture data was replaced.
  EXPECT_EQ((ReaderInlineImage{"a", "bytes-1", 1, 2, "x"}), (ReaderInlineImage{"a", "bytes-2", 1, 2, "x"}));
  EXPECT_NE((ReaderInlineImage{"a", "b", 1, 2, "x"}), (ReaderInlineImage{"a", "b", 1, 3, "x"}));
  const ReaderNavigationChapter one{"One", 4};
  const ReaderNavigationChapter other{"Other", 4};
  // The title plays no part in the id, but it does count for equality. Renaming a chapter keeps
  // its id and still shows as a change.
  EXPECT_EQ(one.id(), other.id());
  EXPECT_NE(one, other);
}

TEST(ReaderDocumentModel, ProgressCodingKeepsOptionalKeysOut) {
  // Dates travel as whole milliseconds while Date counts seconds, so 1500 in the JSON is
  // Date(1.5).
  const CodingOptions millis{DateCoding::millisecondsSince1970};
  const auto json = foundation::parseJsonText(R"({"chunkIndex":3,"totalChunks":9,"updatedAt":1500})").value();
  const auto decoded = foundation::decodeFromJson<ReaderReadingProgress>(json, millis);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->chunkIndex, 3);
  EXPECT_EQ(decoded->totalChunks, 9);
  EXPECT_EQ(decoded->updatedAt, foundation::Date(1.5));
  EXPECT_FALSE(decoded->archiveEntryPath.has_value());
  EXPECT_FALSE(decoded->characterOffset.has_value());
  const auto encoded = foundation::encodeToJson(*decoded, millis).value();
  // An unset optional leaves its key out altogether; it is not written as null.
  EXPECT_FALSE(encoded.contains("archiveEntryPath"));
  EXPECT_FALSE(encoded.contains("characterOffset"));
  EXPECT_EQ(encoded["updatedAt"], 1500);

  // All five fields are set, so the round trip also covers the optional ones that the first half
  // leaves empty.
  ReaderReadingProgress full{"books/a.txt", 1, 2, foundation::Date(10), 77};
  const auto round = foundation::decodeFromJson<ReaderReadingProgress>(foundation::encodeToJson(full, millis).value(), millis);
  EXPECT_EQ(round.value(), full);
  // Reading is more lenient than writing: an explicit null for an optional key is accepted like a
  // missing key.
  const auto nulls = foundation::parseJsonText(
      R"({"chunkIndex":0,"totalChunks":1,"updatedAt":0,"characterOffset":null,"archiveEntryPath":null})").value();
  EXPECT_TRUE(foundation::decodeFromJson<ReaderReadingProgress>(nulls, millis).has_value());
}

TEST(ReaderDocumentModel, ProgressWithoutARequiredKeyFailsToDecode) {
  // Each text lacks exactly one of the three required keys, so a failure can be traced to that
  // key.
  for (const char* text : {R"({"totalChunks":9,"updatedAt":1})", R"({"chunkIndex":3,"updatedAt":1})",
                           R"({"chunkIndex":3,"totalChunks":9})"}) {
    const auto json = foundation::parseJsonText(text).value();
    EXPECT_FALSE(foundation::decodeFromJson<ReaderReadingProgress>(json).has_value()) << text;
  }
}

TEST(ReaderDocumentModel, ErrorsDescribeThemselvesInTheAppLanguage) {
  const std::pair<ReaderDocumentError, std::string_view> cases[] = {
      {ReaderDocumentError::fileTooLarge, "reader.fileTooLarge"},
      {ReaderDocumentError::noReadableText, "reader.noReadableText"},
      {ReaderDocumentError::noTextEntries, "reader.noTextEntries"},
      {ReaderDocumentError::invalidArchive, "reader.invalidArchive"},
  };
  for (const auto& [error, key] : cases) {
    EXPECT_EQ(localizationKey(error), key);
    // The comparison after this one has the same lookup on both sides and would pass even if that
    // lookup found nothing. This check and the last one make sure that a real text exists and that
    // the key itself is not shown to the user.
    EXPECT_TRUE(AppLanguage::hasEnglishText(key)) << key;
    EXPECT_EQ(localizedDescription(error), AppLanguage::localized(key));
    EXPECT_NE(localizedDescription(error), key);
  }
}

TEST(ReaderDocumentModel, ArchiveEntryCacheKey) {
  // The four fields are joined by line feeds, with a fixed word where the checksum is absent, so a
  // missing checksum differs from a checksum of 0.
  EXPECT_EQ((ArchiveTextEntry{3, "a/b.txt", 120, std::nullopt}.cacheKey()), "3\na/b.txt\n120\nno-checksum");
  // The largest 32-bit value must print as unsigned; as a signed number it would come out as -1.
  EXPECT_EQ((ArchiveTextEntry{0, "x.txt", 5, 4294967295u}.cacheKey()), "0\nx.txt\n5\n4294967295");
}

TEST(ReaderPrefaceTitle, RecognisesPrefaceTitles) {
  // Surrounding white space, letter case and up to six leading # marks are ignored, with or
  // without a space after the marks.
  for (const char* title : {"Preface", "  PROLOGUE \n", "## introduction", "#前言", "楔子", "###### 序章"})
    EXPECT_TRUE(isReaderPrefaceTitle(title)) << title;
  // The whole title has to match, so a longer title that begins with a preface word is refused.
  // Seven # marks are one more than a heading may have.
  for (const char* title : {"Chapter 1", "Preface to the reader", "第一章", "", "####### Preface"})
    EXPECT_FALSE(isReaderPrefaceTitle(title)) << title;
}

TEST(ReaderPrefaceTitle, NamesTheOpeningChapterByTheTextsLanguage) {
  // The expected title is looked up in English explicitly, because the text's language decides and
  // not the language the app runs in.
  EXPECT_EQ(localizedReaderPrefaceTitle("It was the best of times, it was the worst of times, it was the age of wisdom."),
            AppLanguage::localizedIn("en", "reader.preface"));
  EXPECT_EQ(localizedReaderPrefaceTitle("他走在路上，看着远方的山，心中想着过去的事情。天色渐渐暗了下来，风也大了。"), "前言");
}

} // namespace
