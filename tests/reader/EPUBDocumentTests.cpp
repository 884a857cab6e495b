// Whole EPUB files on disk into documents: the spine walk, chapters and their
// titles, images per chunk, image spine items, the byte limits, the errors,
// and books written by the program's own EPUB writer.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "../export/EPUBTestBooks.h"
#include "EPUBBookFiles.h"
#include "foundation/Base64.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "runtime/AppFolders.h"
#include "support/RefusingDisk.h"

#include <sys/stat.h>

#include <thread>

using namespace reader;
using namespace epubbook;

namespace {

const std::string fffc(objectReplacementCharacter);

// Holds the folder with the book files for as long as the test runs. Documents read archived
// pictures from those files later on, so the files have to outlive the load.
class EPUBLoad : public ::testing::Test {
protected:
  // The running number gives each book a file of its own. Writing over an earlier one would change
  // what a document already loaded from it returns for its pictures.
  EPUBResult<ReaderDocument> load(const std::string& bytes, const std::string& fallback = "fallback") {
    const auto file = folder.write("book-" + std::to_string(++files) + ".epub", bytes);
    return EPUBDocumentLoader::loadDocument(file, fallback);
  }
  // On failure this records the error and hands back an empty document, because a value must be
  // returned. The test goes on from there, so its own ASSERT lines guard any indexing.
  ReaderDocument loaded(const Book& book) {
    auto document = load(book.bytes());
    EXPECT_TRUE(document) << (document ? "" : document.error().raw());
    return document ? std::move(*document) : ReaderDocument{};
  }
  // Yields no value for a successful load and also for a failure of another kind, such as
  // EPUBArchiveError. A comparison with a particular ReaderDocumentError therefore fails in both
  // cases.
  static std::optional<ReaderDocumentError> errorOf(const EPUBResult<ReaderDocument>& result) {
    if (result) return std::nullopt;
    if (const auto* error = std::get_if<ReaderDocumentError>(&result.error().reason)) return *error;
    return std::nullopt;
  }

  testsupport::TempFolder folder;
  int files = 0;
};

// A chapter of exactly `size` bytes whose text is `text`: the rest is one long tag.
std::string chapterOfSize(const std::string& text, std::size_t size) {
  // The filler becomes part of a tag, so it adds to the size of the file and nothing to its text.
  std::string markup = "<body><p>" + text + "</p><x ";
  const std::string end = "></body>";
  // The size must be at least that of the surrounding markup, since the subtraction is unsigned
  // and would wrap. For "big" the rest takes 19 + 8 = 27 bytes, so a size of 2,097,153 needs
  // 2,097,126 letters.
  markup += std::string(size - markup.size() - end.size(), 'a');
  return markup + end;
}

// What must hold for any complete document, whatever the book. An ASSERT in here leaves just this
// function, so the calling test continues even after one of them has failed.
void expectDocumentInvariants(const ReaderDocument& document) {
  ASSERT_FALSE(document.chunks.empty());
  ASSERT_FALSE(document.chapters.empty());
  // The first chapter begins at the first chunk and each later one strictly after its predecessor,
  // so no chunk belongs to two chapters and no text lies before the first title.
  EXPECT_EQ(document.chapters.front().chunkIndex, 0);
  EXPECT_EQ(document.inlineImagesByChunk.size(), document.chunks.size());
  for (std::size_t k = 1; k < document.chapters.size(); ++k)
    EXPECT_LT(document.chapters[k - 1].chunkIndex, document.chapters[k].chunkIndex);
  for (std::size_t c = 0; c < document.chunks.size(); ++c) {
    std::size_t placeholders = 0;
    // Steps by 3 because U+FFFC takes three bytes in UTF-8.
    for (auto at = document.chunks[c].find(fffc); at != std::string::npos; at = document.chunks[c].find(fffc, at + 3))
      ++placeholders;
    // The nth placeholder of a chunk is paired with the nth image of its list, so a difference in
    // number would show pictures in the wrong places.
    EXPECT_EQ(placeholders, document.inlineImagesByChunk[c].size()) << "chunk " << c;
  }
  EXPECT_TRUE(document.isComplete);
}

} // namespace

TEST_F(EPUBLoad, ChaptersTitlesAndImagesOfABook) {
  Book book;
  // The blanks around the title are there to be trimmed.
  book.title = "  The Book  ";
  std::string longText;
  // Six hundred numbered paragraphs, long enough that the chapter has to be split into several
  // chunks.
  for (int k = 0; k < 600; ++k) longText += "<p>Line number " + std::to_string(k) + " of the long chapter.</p>";
  // Each chapter takes another path: a heading beside a head title, a script and nothing else, an
  // empty head title, and no head at all. The last two get their titles from the file name without
  // its extension.
  book.chapters = {
      {"Text/one.xhtml", xhtml("Head title", "<h1>Chapter One</h1><p>Hello <img src=\"../Images/a.png\" alt=\"A\"/> "
                                             "world</p><img src='../Images/a.png' alt='again'/>"
                                             "<img src='../Images/missing.png' alt='[missing]'/>"
                                             "<img src='../Images/v.svg' alt='[vector]'/>")},
      {"Text/empty.xhtml", xhtml("Empty", "<script>only()</script>")},
      {"Text/long.xhtml", xhtml("", longText + "<img src=\"../Images/w.webp\" alt=\"W\"/>")},
      {"Text/no-title.xhtml", "<body><p>untitled text</p></body>"},
  };
  book.extra = {{"OEBPS/Images/a.png", pngHeader(3, 2)},
                {"OEBPS/Images/w.webp", webpLossless(7, 9)},
                {"OEBPS/Images/v.svg", svgImage()}};
  const auto document = loaded(book);
  expectDocumentInvariants(document);
  EXPECT_EQ(document.title, "The Book");
  ASSERT_EQ(document.chapters.size(), 3u); // the empty chapter adds nothing
  EXPECT_EQ(document.chapters[0], (ReaderNavigationChapter{"Chapter One", 0}));
  // Index 1 shows that the first chapter fitted into one chunk and that the empty one left no gap.
  EXPECT_EQ(document.chapters[1], (ReaderNavigationChapter{"long", 1}));
  EXPECT_EQ(document.chapters[2].title, "no-title");
  EXPECT_GT(document.chapters[2].chunkIndex, 2); // the long chapter took several chunks
  // Refused images leave their alternative text where the placeholder was.
  EXPECT_EQ(document.chunks[0], "Chapter One\n\nHello " + fffc + " world\n\n" + fffc + "\n[missing]\n[vector]");
  ASSERT_EQ(document.inlineImagesByChunk[0].size(), 2u);
  const auto& first = document.inlineImagesByChunk[0][0];
  EXPECT_EQ(first.id, "OEBPS/Images/a.png");
  EXPECT_EQ(document.inlineImagesByChunk[0][1].id, first.id); // the same file twice: the same id
  EXPECT_EQ(first.bytes(), pngHeader(3, 2));
  EXPECT_EQ(std::make_pair(first.pixelWidth, first.pixelHeight), std::make_pair(std::int64_t{3}, std::int64_t{2}));
  EXPECT_EQ(first.accessibilityLabel, "A");
  // The chunk before the third chapter is the last one of the long chapter, where its single
  // picture stands. An image list out of step with the split text would show up here.
  const auto& lastImages = document.inlineImagesByChunk[static_cast<std::size_t>(document.chapters[2].chunkIndex) - 1];
  ASSERT_EQ(lastImages.size(), 1u);
  EXPECT_EQ(lastImages[0].id, "OEBPS/Images/w.webp");
  EXPECT_FALSE(document.supportsChineseConversion);
  EXPECT_EQ(document.chunks.back(), "untitled text");

  const auto again = loaded(book);
  // The id belongs to one load and not to the content, so equal books still get different ids.
  EXPECT_NE(again.id, document.id);
  EXPECT_EQ(again.chapters, document.chapters);
}

TEST_F(EPUBLoad, NamesInAnotherNormalizationAndBinaryDataAddressesLoad) {
  const std::string composedE = "\xC3\xA9";    // U+00E9
  const std::string decomposedE = "e\xCC\x81"; // "e" and U+0301
  // Every byte percent-encoded: NUL and bytes that are no UTF-8 among them.
  std::string percentGif;
  // Iterating as unsigned char keeps bytes from 0x80 up positive, so each one is formatted as two
  // hex digits.
  for (const unsigned char byte : gifImage(1, 1)) percentGif += fmt::format("%{:02X}", byte);
  // Guards the premise of the test: without a NUL in the GIF, the percent-decoding of binary data
  // would not be exercised.
  ASSERT_NE(percentGif.find("%00"), std::string::npos);
  Book book;
  // The package refers to the chapter composed; the archive stores it decomposed, and the other way round for the
  // image.
  book.extraItems = {{"cafe", "Text/caf" + composedE + ".xhtml"}};
  // The address of the picture mixes both forms in one name, decomposed before the "t" and
  // composed after it, while the archive holds both composed. A match on raw bytes would fail for
  // the chapter as well as for the picture.
  book.extra = {
      {"OEBPS/Text/caf" + decomposedE + ".xhtml",
       xhtml("Caf", "<p>Inside <img src=\"../Images/" + decomposedE + "t" + composedE +
                        ".png\" alt=\"[lost]\"/>"
                        "<img src=\"data:image/gif," +
                        percentGif + "\" alt=\"[refused]\"/></p>")},
      {"OEBPS/Images/" + composedE + "t" + composedE + ".png", pngHeader(3, 2)},
  };
  const auto document = loaded(book);
  expectDocumentInvariants(document);
  ASSERT_EQ(document.chunks.size(), 1u);
  // Neither alternative text appears, so both pictures were loaded. Standing at the end of the
  // paragraph, they move to a line of their own together.
  EXPECT_EQ(document.chunks[0], "Inside\n" + fffc + fffc);
  ASSERT_EQ(document.inlineImagesByChunk[0].size(), 2u);
  EXPECT_EQ(document.inlineImagesByChunk[0][0].bytes(), pngHeader(3, 2));
  EXPECT_EQ(document.inlineImagesByChunk[0][1].bytes(), gifImage(1, 1));
}

TEST_F(EPUBLoad, SpineItemsThatAreSkippedOrLimited) {
  Book book;
  for (int k = 0; k < 600; ++k)
    book.chapters.push_back({"c" + std::to_string(k) + ".xhtml", "<p>" + std::to_string(k) + "</p>"});
  // The entries are changed by position below: the third one is replaced by a package written by
  // hand. If Book put its entries in another order, the wrong file would be overwritten.
  auto entries = book.entries();
  // Idrefs missing from the manifest, hrefs that resolve to nothing, an item never in the spine.
  entries[2].bytes = package(
      "Many",
      [&] {
        // "web" points outside the book and "climb" leaves the archive's root. "unlisted" has no
        // file behind it, which does no harm as long as the spine does not name it; a spine item
        // without its file fails the whole load, as a later test shows.
        std::vector<Item> items{
            {"web", "https://example.org/x.xhtml"}, {"climb", "../../x.xhtml"}, {"unlisted", "not-in-archive.xhtml"}};
        for (int k = 0; k < 600; ++k) items.push_back({"c" + std::to_string(k), "c" + std::to_string(k) + ".xhtml"});
        return items;
      }(),
      [] {
        // "ghost" has no manifest item at all, the other two have one that resolves to nothing.
        // Standing first, they would shift the chapters if a skipped item still took a place.
        std::vector<std::string> spine{"ghost", "web", "climb"};
        for (int k = 0; k < 600; ++k) spine.push_back("c" + std::to_string(k));
        return spine;
      }());
  const auto document = load(zipBytes(entries));
  ASSERT_TRUE(document) << document.error().raw();
  // 603 spine items, three of them skipped.
  ASSERT_EQ(document->chapters.size(), 600u);
  // The chapters carry no title, so the file names appear, and the first and last together show
  // that none of the 600 was lost.
  EXPECT_EQ(document->chapters.front().title, "c0");
  EXPECT_EQ(document->chapters.back().title, "c599");
}

TEST_F(EPUBLoad, ImageSpineItemsBecomeOneImageChapters) {
  Book book;
  // The second item has no media type and is recognized by its extension, in upper case at that.
  // The third is refused for its area of 81,000,000 pixels and the fourth for its format, and
  // neither leaves a chapter behind.
  book.extraItems = {{"i1", "Images/cover.jpg", "image/jpeg"},
                     {"i2", "Images/plate.GIF", ""},
                     {"i3", "Images/huge.png", "image/png"},
                     {"i4", "Images/art.svg", "image/svg+xml"}};
  book.extra = {{"OEBPS/Images/cover.jpg", jpegHeader(600, 800)},
                {"OEBPS/Images/plate.GIF", gifImage(2, 2)},
                {"OEBPS/Images/huge.png", pngHeader(9000, 9000)},
                {"OEBPS/Images/art.svg", svgImage()}};
  const auto document = loaded(book);
  expectDocumentInvariants(document);
  ASSERT_EQ(document.chapters.size(), 2u);
  EXPECT_EQ(document.chapters[0], (ReaderNavigationChapter{"cover", 0}));
  EXPECT_EQ(document.chapters[1], (ReaderNavigationChapter{"plate", 1}));
  // The text of such a chapter is the placeholder alone, with no title line or alternative text
  // beside it.
  EXPECT_EQ(document.chunks, (std::vector<std::string>{fffc, fffc}));
  ASSERT_EQ(document.inlineImagesByChunk[0].size(), 1u);
  EXPECT_EQ(document.inlineImagesByChunk[0][0].id, "OEBPS/Images/cover.jpg");
  // A spine item has no alt attribute, so the file name without its extension serves as the label.
  EXPECT_EQ(document.inlineImagesByChunk[0][0].accessibilityLabel, "cover");

  Book onlyBroken;
  onlyBroken.extraItems = {{"i", "Images/art.svg", "image/svg+xml"}};
  onlyBroken.extra = {{"OEBPS/Images/art.svg", svgImage()}};
  // The book is intact, but skipping its one item leaves nothing to show, and that is reported as
  // an error instead of an empty document.
  EXPECT_EQ(errorOf(load(onlyBroken.bytes())), ReaderDocumentError::noReadableText);
}

// Sixty pictures, from the archive and from data: addresses: every one is
// shown, and those in the archive are read from the book's file when laid out
// instead of being held with it.
TEST_F(EPUBLoad, EveryPictureOfABookIsShown) {
  Book book;
  const std::string source = "data:image/png;base64," + foundation::base64Encode(pngHeader(1, 1));
  for (int c = 0; c < 3; ++c) {
    std::string body;
    for (int k = 0; k < 20; ++k) {
      // Numbers the pictures through the whole book, from 0 to 59. Even ones come from the archive
      // and odd ones from data: addresses, so both kinds alternate within each chapter.
      const int n = c * 20 + k;
      const std::string name = "Images/p" + std::to_string(n) + ".png";
      // The width depends on n, so number 4 is 6 × 3 pixels. A picture delivered in the wrong
      // place is then noticed by its size and its bytes.
      if (n % 2 == 0) book.extra.push_back({"OEBPS/" + name, pngHeader(2 + n, 3)});
      body += "<p>Picture " + std::to_string(n) + "</p><img src=\"" + (n % 2 == 0 ? "../" + name : source) +
              "\" alt=\"alt-" + std::to_string(n) + "\"/>";
    }
    book.chapters.push_back({"Text/c" + std::to_string(c) + ".xhtml", xhtml("C" + std::to_string(c), body)});
  }
  const auto document = loaded(book);
  expectDocumentInvariants(document);
  std::vector<const ReaderInlineImage*> images;
  for (const auto& list : document.inlineImagesByChunk)
    for (const auto& image : list) images.push_back(&image);
  ASSERT_EQ(images.size(), 60u);
  // A refused picture would leave its alternative text behind, so finding none of it shows that
  // all were accepted.
  for (const auto& chunk : document.chunks) EXPECT_EQ(chunk.find("alt-"), std::string::npos);
  for (int n = 0; n < 60; ++n) {
    const auto& image = *images[static_cast<std::size_t>(n)];
    SCOPED_TRACE(n);
    if (n % 2 == 0) {
      EXPECT_EQ(image.id, "OEBPS/Images/p" + std::to_string(n) + ".png");
      // The data is empty for an archived picture because bytes() fetches it from the book's file.
      // Its size is known all the same, which lets a page be laid out without reading the picture.
      EXPECT_TRUE(image.data.empty());
      EXPECT_EQ(image.pixelWidth, 2 + n);
      EXPECT_EQ(image.bytes(), pngHeader(2 + n, 3));
    } else {
      EXPECT_EQ(image.bytes(), pngHeader(1, 1));
    }
  }

  // A book file gone before its pictures are read: they read as nothing, and
  // the page shows no picture rather than failing.
  const auto file = folder.write("gone.epub", book.bytes());
  auto gone = EPUBDocumentLoader::loadDocument(file, "fallback");
  ASSERT_TRUE(gone) << gone.error().raw();
  // Removed after the load and before the first call of bytes(), so nothing can have been read
  // earlier.
  std::filesystem::remove(file);
  EXPECT_EQ(gone->inlineImagesByChunk[0][0].bytes(), "");
  // A picture from a data: address is held in the document and does not need the file.
  EXPECT_EQ(gone->inlineImagesByChunk[0][1].bytes(), pngHeader(1, 1));
}

// A book is limited by its text, not by the markup around it: a book of more
// than 32 MB of text in many chapters opens with every chapter, its text read
// from the caches folder instead of held; one chapter file past 2 MiB is named
// as what is too large.
TEST_F(EPUBLoad, ChapterBytesAndTheirLimits) {
  // 2 MiB, the most that one chapter file may hold once inflated.
  constexpr std::size_t chapterLimit = 2'097'152;
  Book big;
  std::string paragraph;
  while (paragraph.size() < 1'900'000) paragraph += "The river ran on under the bridge and past the mill. ";
  // Each chapter stays under the limit for one file with its 1.9 million bytes, while the twenty
  // together pass 38,000,000 and so exceed the 33,554,432 checked below.
  for (int k = 0; k < 20; ++k)
    big.chapters.push_back({"c" + std::to_string(k) + ".xhtml",
                            "<body><h1>Book " + std::to_string(k) + "</h1><p>" + paragraph + "</p></body>"});
  const auto opened = load(big.bytes());
  ASSERT_TRUE(opened) << opened.error().raw();
  EXPECT_EQ(opened->chapters.size(), 20u);
  std::size_t text = 0;
  for (const auto& chunk : opened->chunks) text += chunk.size();
  EXPECT_GT(text, 33'554'432u);
  // Reads from the very end of the stored text, which would fail if the file in the caches folder
  // had been cut short.
  EXPECT_NE(opened->chunks.back().find("past the mill"), std::string::npos);
  // Zero bytes held means that the chunks come from the caches folder, even right after they were
  // all read in the loop above.
  EXPECT_EQ(opened->chunks.heldBytes(), 0u);

  Book oneChapter;
  // One byte over the limit, with an honest size in the archive. The text itself is three letters
  // long, so it is the file that counts here and not its text.
  oneChapter.chapters = {{"big.xhtml", chapterOfSize("big", chapterLimit + 1)}};
  EXPECT_EQ(errorOf(load(oneChapter.bytes())), ReaderDocumentError::chapterTooLarge);
  // Declared small, inflating past 2 MiB.
  oneChapter.chapters = {{"big.xhtml", chapterOfSize("big", 3'000'000)}};
  // The archive claims 1000 bytes for a chapter of 3,000,000, so the limit has to hold during
  // inflation too and not just against the declared size.
  EXPECT_EQ(errorOf(load(declaringSize(oneChapter.bytes(), "OEBPS/big.xhtml", 1000))),
            ReaderDocumentError::chapterTooLarge);
  EXPECT_EQ(localizationKey(ReaderDocumentError::tooMuchText), "reader.tooMuchText");
  EXPECT_EQ(localizationKey(ReaderDocumentError::chapterTooLarge), "reader.chapterTooLarge");
}

// With no room in the caches folder the text is held instead, and the book opens the same.
TEST_F(EPUBLoad, ABookOpensWithItsTextHeldWhenTheCachesFolderIsFull) {
  testsupport::RefusingDisk disk;
  // Skips the test on machines where no such disk can be set up.
  TALVO_SKIP_WITHOUT_REFUSING_DISK(disk);
  Book book;
  for (int k = 0; k < 3; ++k)
    book.chapters.push_back({"c" + std::to_string(k) + ".xhtml", "<body><p>Chapter " + std::to_string(k) +
                                                                  " of the river and the mill.</p></body>"});
  // Loaded before the home folder is switched, so it serves as the example of a book whose text
  // was stored.
  const auto stored = loaded(book);
  EXPECT_EQ(stored.chunks.heldBytes(), 0u);
  const char* before = std::getenv("TALVO_HOME");
  // Copied at once, because the pointer from getenv may no longer be valid after setenv.
  const std::string previous = before ? before : "";
  ::setenv("TALVO_HOME", disk.path().c_str(), 1);
  // The folder has to exist before the disk is filled; afterwards there might be no room to create
  // it, and the test would meet a different failure.
  std::filesystem::create_directories(runtime::AppFolders::caches());
  disk.fill();
  const auto held = load(book.bytes());
  // The space is given back and the old home restored ahead of the first ASSERT, which could leave
  // the test early and pass the full disk on to later tests.
  disk.giveSpaceBack();
  ::setenv("TALVO_HOME", previous.c_str(), 1);
  ASSERT_TRUE(held) << held.error().raw();
  EXPECT_GT(held->chunks.heldBytes(), 0u);
  // Both are copied into plain vectors, so the texts are compared whatever way each document keeps
  // them.
  EXPECT_EQ(held->chunks.toVector(), stored.chunks.toVector());
}

TEST_F(EPUBLoad, FailuresOfTheWholeLoad) {
  Book missing;
  missing.chapters = {{"one.xhtml", "<p>one</p>"}, {"gone.xhtml", "<p>gone</p>"}};
  auto entries = missing.entries();
  entries.pop_back(); // gone.xhtml is listed but not in the archive
  // A listed chapter without its file fails the whole load. It is not skipped like an item whose
  // address resolves to nothing.
  EXPECT_EQ(errorOf(load(zipBytes(entries))), ReaderDocumentError::invalidArchive);

  Book empty;
  // Blanks count as no text, so the book ends with the same error as one without chapters.
  empty.chapters = {{"blank.xhtml", "<body>   <p> </p></body>"}};
  EXPECT_EQ(errorOf(load(empty.bytes())), ReaderDocumentError::noReadableText);

  const auto notZip = load("plain text, not an archive");
  ASSERT_FALSE(notZip);
  // Errors from opening the archive arrive as their own type in the variant, for which errorOf
  // gives no value, so the type is checked directly.
  EXPECT_TRUE(std::holds_alternative<EPUBArchiveError>(notZip.error().reason));
  EXPECT_EQ(notZip.error().localizationKey(), "reader.invalidArchive");

  const auto absent = EPUBDocumentLoader::loadDocument(folder.path() / "absent.epub", "x");
  ASSERT_FALSE(absent);
  EXPECT_TRUE(std::holds_alternative<EPUBArchiveError>(absent.error().reason));

  // A FIFO in the book's place is refused at once, not waited on.
  const auto fifo = folder.path() / "fifo.epub";
  // Opening a FIFO for reading normally blocks until someone opens it for writing. Nobody does so
  // here, so a loader that waited would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto waiting = EPUBDocumentLoader::loadDocument(fifo, "x");
  ASSERT_FALSE(waiting);
  EXPECT_TRUE(std::holds_alternative<EPUBArchiveError>(waiting.error().reason));

  // Over the entry limit: too large, not damaged.
  std::vector<Entry> many;
  // The "<=" makes one entry more than the limit allows.
  for (std::size_t k = 0; k <= EPUBArchive::maximumEntries; ++k) many.push_back({"f" + std::to_string(k), ""});
  EXPECT_EQ(errorOf(load(zipBytes(many))), ReaderDocumentError::tooManyFiles);
}

TEST_F(EPUBLoad, ChineseBooksOfferConversionAndBlankTitlesFallBack) {
  Book book;
  // A title of blanks counts as missing, so the name passed to load takes its place.
  book.title = " ";
  // The head title and the heading differ on purpose: the heading has to win. The paragraph gives
  // the language check enough Chinese text to go by.
  book.chapters = {
      {"c.xhtml",
       xhtml("第一章", "<h1>第一章 春天</h1><p>春天来了，小草从地下探出头来，树木抽出新的枝条，长出嫩绿的叶子。"
                       "山上的花开了，红的像火，粉的像霞，白的像雪。</p>")}};
  const auto document = load(book.bytes(), "从文件名来");
  ASSERT_TRUE(document) << document.error().raw();
  EXPECT_EQ(document->title, "从文件名来");
  EXPECT_EQ(document->chapters[0].title, "第一章 春天");
  EXPECT_TRUE(document->supportsChineseConversion);
}

TEST_F(EPUBLoad, BooksWrittenByTheProgramLoadWithTheirChapters) {
  // Goes the whole way round: the writer makes a book, its entries are read back, a chapter is
  // appended, and the loader opens the result. A change to the written format that the loader
  // cannot follow fails here.
  auto book = TalvoEPUBWriter::makeBook("Saved Pages", "First page", "11111111-2222-3333-4444-555555555555",
                                        epubtest::page("Page", {epubtest::paragraph("Hello from the first page")}), {});
  ASSERT_TRUE(book);
  auto entries = TalvoEPUBWriter::readArchiveEntries(*book);
  ASSERT_TRUE(entries);
  // The entries are moved into the call, so they must not be used after it.
  auto appended = TalvoEPUBWriter::appendChapter(
      std::move(*entries), epubtest::page("Second", {epubtest::paragraph("And the second one")}), "Second page", {});
  ASSERT_TRUE(appended);
  const auto document = load(*appended);
  ASSERT_TRUE(document) << document.error().raw();
  expectDocumentInvariants(*document);
  EXPECT_EQ(document->title, "Saved Pages");
  ASSERT_EQ(document->chapters.size(), 2u);
  EXPECT_EQ(document->chapters[0].title, "First page");
  EXPECT_EQ(document->chapters[1].title, "Second page");
  EXPECT_NE(document->chunks[0].find("Hello from the first page"), std::string::npos);
  EXPECT_NE(document->chunks.back().find("And the second one"), std::string::npos);
}

TEST_F(EPUBLoad, LoadsRunAtOnceOnSeveralThreads) {
  Book book;
  for (int k = 0; k < 20; ++k)
    book.chapters.push_back({"c" + std::to_string(k) + ".xhtml", xhtml("T", "<h1>Chapter " + std::to_string(k) +
                                                                                "</h1><p>text &amp; more</p>"
                                                                                "<img src=\"i.png\" alt=\"i\"/>")});
  book.extra = {{"OEBPS/i.png", pngHeader(2, 2)}};
  const auto file = folder.write("shared.epub", book.bytes());
  const auto expected = EPUBDocumentLoader::loadDocument(file, "x");
  ASSERT_TRUE(expected);
  // The optional lets each place start empty until its thread fills it. All six exist before the
  // first thread starts, so the vector does not grow and the references stay valid.
  std::vector<std::optional<EPUBResult<ReaderDocument>>> results(6);
  std::vector<std::thread> threads;
  // Each thread writes to its own element and shares just the path, so the test needs no lock of
  // its own.
  for (auto& result : results)
    threads.emplace_back([&result, &file] { result = EPUBDocumentLoader::loadDocument(file, "x"); });
  // All threads are joined before any result is read; reading earlier would be a data race.
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) {
    // Two layers are checked: that the thread stored something, and that what it stored is a
    // document and not an error.
    ASSERT_TRUE(result && *result);
    EXPECT_EQ((*result)->chapters, expected->chapters);
    EXPECT_EQ((*result)->chunks, expected->chunks);
    EXPECT_EQ((*result)->inlineImagesByChunk, expected->inlineImagesByChunk);
  }
}

// A long book comes in growing parts of one load, its opening chapters first; the last part is the whole book,
// the same as a load in one go, and a part answered with false ends the load there.
TEST_F(EPUBLoad, ALongBookIsHandedOutAsItIsDecoded) {
  // Each chapter is short enough for one chunk, so the numbers of chapters and chunks stay equal,
  // and the part sizes below can be compared with either.
  Book book;
  for (int k = 0; k < 200; ++k)
    book.chapters.push_back({"c" + std::to_string(k) + ".xhtml", xhtml("T", "<h1>Chapter " + std::to_string(k + 1) +
                                                                                "</h1><p>text of the chapter</p>"
                                                                                "<img src=\"i.png\" alt=\"i\"/>")});
  book.extra = {{"OEBPS/i.png", pngHeader(2, 2)}};
  const auto file = folder.write("long.epub", book.bytes());
  const auto whole = EPUBDocumentLoader::loadDocument(file, "x");
  ASSERT_TRUE(whole);
  ASSERT_EQ(whole->chunks.size(), 200u);

  std::vector<ReaderDocument> parts;
  const auto streamed = EPUBDocumentLoader::streamDocument(file, "x", [&](const ReaderDocument& part) {
    // The part comes as a const reference, so it is copied to be looked at after the load has
    // moved on.
    parts.push_back(part);
    return true;
  });
  ASSERT_TRUE(streamed);
  EXPECT_TRUE(streamed->isComplete);
  EXPECT_EQ(streamed->chapters, whole->chapters);
  EXPECT_EQ(streamed->chunks, whole->chunks);
  EXPECT_EQ(streamed->inlineImagesByChunk, whole->inlineImagesByChunk);
  // The next part would be due at 128 × 4 = 512 chunks, more than the 200 of this book, so the
  // rest arrives with the returned document and not through the callback.
  ASSERT_EQ(parts.size(), 2u); // at 32 chunks, then at 128
  EXPECT_EQ(parts[0].chunks.size(), EPUBDocumentLoader::firstPartialChunks);
  EXPECT_EQ(parts[1].chunks.size(), EPUBDocumentLoader::firstPartialChunks * EPUBDocumentLoader::partialGrowth);
  for (const auto& part : parts) {
    EXPECT_FALSE(part.isComplete);
    // Parts and final document share one id, by which a reader can tell that they are the same
    // load growing. Two separate loads would differ.
    EXPECT_EQ(part.id, streamed->id);
    EXPECT_EQ(part.title, whole->title);
    EXPECT_EQ(part.inlineImagesByChunk.size(), part.chunks.size());
    ASSERT_EQ(part.chapters.size(), part.chunks.size());
    // The chapters of a part are a prefix of the final list, so an index taken from an early part
    // still holds later.
    EXPECT_TRUE(std::equal(part.chapters.begin(), part.chapters.end(), whole->chapters.begin()));
    for (std::size_t c = 0; c < part.chunks.size(); ++c) EXPECT_EQ(part.chunks[c], whole->chunks[c]);
  }

  // Stopping is no failure: the result is a document, marked incomplete, with the chunks decoded
  // up to that first part.
  const auto stopped = EPUBDocumentLoader::streamDocument(file, "x", [](const ReaderDocument&) { return false; });
  ASSERT_TRUE(stopped);
  EXPECT_FALSE(stopped->isComplete);
  EXPECT_EQ(stopped->chunks.size(), EPUBDocumentLoader::firstPartialChunks);

  // A short book comes whole.
  book.chapters.resize(10);
  int shortParts = 0;
  // The comparison is true each time, so the callback counts and would let the load go on. With 10
  // chunks the first threshold of 32 is not reached, and the count stays at 0.
  const auto shortBook = EPUBDocumentLoader::streamDocument(folder.write("short.epub", book.bytes()), "x",
                                                            [&](const ReaderDocument&) { return ++shortParts > 0; });
  ASSERT_TRUE(shortBook);
  EXPECT_TRUE(shortBook->isComplete);
  EXPECT_EQ(shortParts, 0);
}

// A library's check reads a long book only as far as its first pages, and a short one whole.
TEST_F(EPUBLoad, TheOpeningOfABookIsReadForTheLibrary) {
  // The title is left alone, so the "A Book" expected below is the one that Book starts with.
  Book book;
  for (int k = 0; k < 100; ++k)
    book.chapters.push_back({"c" + std::to_string(k) + ".xhtml", xhtml("T", "<p>text " + std::to_string(k) + "</p>")});
  const auto opening = EPUBDocumentLoader::loadOpening(folder.write("long.epub", book.bytes()), "x");
  ASSERT_TRUE(opening);
  // The opening stops at the size of the first part, 32 of the 100 chunks, and says so by being
  // incomplete.
  EXPECT_FALSE(opening->isComplete);
  EXPECT_EQ(opening->chunks.size(), EPUBDocumentLoader::firstPartialChunks);
  EXPECT_EQ(opening->title, "A Book");

  // Three chapters end before that point, so the same call returns the whole book and marks it
  // complete.
  book.chapters.resize(3);
  const auto whole = EPUBDocumentLoader::loadOpening(folder.write("short.epub", book.bytes()), "x");
  ASSERT_TRUE(whole);
  EXPECT_TRUE(whole->isComplete);
  EXPECT_EQ(whole->chunks.size(), 3u);

  // A book with nothing to show is refused here with the same error as in a full load, so a
  // library does not take it for a readable one.
  book.chapters = {{"empty.xhtml", xhtml("T", "<script>only()</script>")}};
  EXPECT_EQ(errorOf(EPUBDocumentLoader::loadOpening(folder.write("empty.epub", book.bytes()), "x")),
            ReaderDocumentError::noReadableText);
}
