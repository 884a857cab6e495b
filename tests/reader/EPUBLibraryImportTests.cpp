// The bookshelf takes an EPUB only when the reader can load it, and takes the
// title the loader gives.
#include <gtest/gtest.h>

#include <fstream>

#include "EPUBBookFiles.h"
#include "reader/library/ReaderLibraryStore.h"
#include "support/MainLoopWait.h"

using namespace epubbook;
namespace fs = std::filesystem;

namespace {

using ImportResult = ReaderLibraryStore::Result<ReaderBook>;

// Callers check the optional again after this returns, so a wait that ends without a value shows
// up as a failed import and not as a read of an empty optional.
void waitFor(const std::optional<ImportResult>& result) { TALVO_WAIT_UNTIL(result.has_value()); }

// Turns the callback form of importBook into a plain call. The callback writes into a local by
// reference, so the wait has to come before the return.
ImportResult imported(ReaderLibraryStore& store, const fs::path& file) {
  std::optional<ImportResult> result;
  store.importBook(file, std::nullopt, [&](ImportResult value) { result = std::move(value); });
  waitFor(result);
  if (!result) return std::unexpected(ReaderLibraryFailure{ReaderLibraryError::missingFile});
  return std::move(*result);
}

} // namespace

TEST(EPUBLibraryImport, BooksTheReaderCannotLoadStayOffTheShelf) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  ReaderLibraryStore store(folder.path() / "lib");

  // The spaces around the title are deliberate: the shelf is expected to hold the trimmed form.
  Book other;
  other.title = "  From Another Maker ";
  other.chapters = {{"Text/c1.xhtml", xhtml("One", "<h1>One</h1><p>Text</p>")}};
  const auto book = imported(store, folder.write("other.epub", other.bytes()));
  ASSERT_TRUE(book) << book.error().raw();
  EXPECT_EQ(book->title, "From Another Maker");

  // The last entry is removed from the finished list, so the package text stays as built and still
  // names a chapter that the archive no longer holds.
  Book missingChapter = other;
  missingChapter.title = "Missing";
  auto entries = missingChapter.entries();
  entries.pop_back();
  Book blank = other;
  blank.title = "Blank";
  blank.chapters = {{"c.xhtml", "<body> </body>"}};
  Book bomb = other;
  bomb.title = "Bomb";
  // A run of one letter deflates to very little, so the archive stays small while the chapter is
  // 3,000,007 bytes with its tags. Below, its declared size is set to 1000, so a limit that
  // believed the declared size would let it through.
  bomb.chapters = {{"c.xhtml", "<p>" + std::string(3'000'000, 'b') + "</p>"}};
  const std::pair<const char*, std::string> refused[] = {
      {"missing-chapter.epub", zipBytes(entries)},
      {"blank.epub", blank.bytes()},
      {"bomb.epub", declaringSize(bomb.bytes(), "OEBPS/c.xhtml", 1000)}, // inflates past 2 MiB
  };
  for (const auto& [name, bytes] : refused) {
    auto result = imported(store, folder.write(name, bytes));
    ASSERT_FALSE(result) << name;
    EXPECT_FALSE(result.error().localizedDescription().empty()) << name;
    // Well-formed but without text: said so, never called damaged.
    if (std::string_view(name) == "blank.epub") {
      EXPECT_EQ(result.error().localizedDescription(),
                reader::localizedDescription(reader::ReaderDocumentError::noReadableText));
    }
  }
  // Only the first book counts. The second check looks at the disk, since a refused import must
  // leave no copied file behind either.
  EXPECT_EQ(store.books().size(), 1u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "lib" / "files"), fs::directory_iterator()), 1);
}

TEST(EPUBLibraryImport, ALargeIllustratedBookIsTakenWhole) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  ReaderLibraryStore store(folder.path() / "lib");
  Book large;
  large.title = "Large";
  large.chapters = {{"c1.xhtml", xhtml("One", "<h1>One</h1><p>Text</p>")}};
  const auto file = folder.write("large.epub", large.bytes());
  // Over 128 MiB of pictures, stored as they are (pictures do not compress),
  // that the reader's own limits leave out.
  const auto pictures = folder.path() / "pictures";
  // The temporary stream creates an empty file and closes it at once; resize_file needs a file
  // that exists, and then extends it with zeros.
  std::ofstream{pictures};
  fs::resize_file(pictures, 130u * 1024 * 1024);
  zip_t* zip = zip_open(file.c_str(), 0, nullptr);
  ASSERT_NE(zip, nullptr);
  // Start 0 and length -1 mean the whole file. libzip reads the source when the archive is closed,
  // so the pictures file must stay in place until zip_close returns.
  const auto index = zip_file_add(zip, "OEBPS/pictures.bin", zip_source_file(zip, pictures.c_str(), 0, -1), 0);
  // The file is all zeros, so deflating it would shrink it to almost nothing and the size check
  // below would fail.
  zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  ASSERT_EQ(zip_close(zip), 0);
  ASSERT_GT(fs::file_size(file), 130u * 1024 * 1024);

  const auto book = imported(store, file);
  ASSERT_TRUE(book) << book.error().raw();
  EXPECT_EQ(book->title, "Large");
  // Equal sizes show that the stored copy keeps even the entry that the reader leaves out.
  EXPECT_EQ(fs::file_size(store.storedFileURL(*book)), fs::file_size(file));
}

TEST(EPUBLibraryImport, TheCoverPictureIsKeptWithTheBookAndGoesWithIt) {
  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
  ReaderLibraryStore store(folder.path() / "lib");
  // The cover is compared byte for byte later, so the kept file has to be the picture as it was in
  // the archive, not a re-encoded one.
  const std::string picture = pngHeader(3, 4) + "rest of the picture";
  Book covered;
  covered.title = "Covered";
  covered.chapters = {{"c1.xhtml", xhtml("One", "<h1>One</h1><p>Text</p>")}};
  covered.extra = {{"OEBPS/front.png", picture}};
  auto entries = covered.entries();
  // An EPUB 2 package: a meta names the cover item.
  auto opf = package("Covered", {{"c0", "c1.xhtml"}, {"front", "front.png", "image/png"}}, {"c0"});
  // Replacing zero characters is an insertion: the meta lands just before the closing tag. The new
  // text then takes the place of the generated package, which is the third entry.
  opf.replace(opf.find("</metadata>"), 0, R"(<meta name="cover" content="front"/>)");
  entries[2].bytes = opf;
  const auto book = imported(store, folder.write("covered.epub", zipBytes(entries)));
  ASSERT_TRUE(book) << book.error().raw();
  ASSERT_EQ(store.coverImageURL(*book).parent_path(), folder.path() / "lib" / "covers");
  std::ifstream kept(store.coverImageURL(*book), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), picture);

  // This copy still carries the picture as an extra entry but not the hand-made package, so a
  // picture that merely lies in the archive is not taken as the cover.
  Book plain = covered;
  plain.title = "Plain";
  const auto uncovered = imported(store, folder.write("plain.epub", plain.bytes()));
  ASSERT_TRUE(uncovered);
  EXPECT_FALSE(fs::exists(store.coverImageURL(*uncovered)));

  // The local book outlives its removal from the store, so its cover path can still be asked for
  // and looked up on disk.
  ASSERT_TRUE(store.removeBook(*book));
  EXPECT_FALSE(fs::exists(store.coverImageURL(*book)));
}
