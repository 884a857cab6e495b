// The index "books-v1.json": its bytes, what reading rejects, unknown keys,
// start-up repair, and unreadable files kept aside with their books found again.
#include "LibraryTestSupport.h"

#include <algorithm>
#include <iterator>

using namespace librarytest;

namespace {

// Matches by prefix alone, since the rest of a kept-aside name varies. The folder must exist,
// because this form of directory_iterator throws when it does not.
bool hasKeptAsideIndex(const fs::path& library) {
  for (const auto& entry : fs::directory_iterator(library))
    if (entry.path().filename().string().starts_with("books-v1.json.unreadable-")) return true;
  return false;
}

} // namespace

// An open window and a full reading position are set first so that the optional keys are in the
// file. The raw text is checked before it is parsed, because parsing would hide spacing, key order
// and the way numbers are written.
TEST_F(Shelf, IndexBytesAreCompactSortedWithIntegerMilliseconds) {
  ReaderLibraryStore store(library());
  EXPECT_FALSE(fs::exists(library())) << "nothing is written until something changes";
  const auto book = imported(store, "a.zip", zipBytes());
  ASSERT_TRUE(store.markWindowOpened(book.id));
  ASSERT_TRUE(store.updateReadingProgress({"book.txt", 0, 3, {}, 42}, book.id));

  const auto text = indexText();
  EXPECT_TRUE(text.starts_with("{\"books\":[{\"addedAt\":")) << text;
  EXPECT_TRUE(text.ends_with("}],\"version\":1}")) << text;
  // This can only hold while no stored value has a space in it; the title here is just "a", taken
  // from the file name.
  EXPECT_EQ(text.find(' '), std::string::npos) << text;
  EXPECT_EQ(text.find("null"), std::string::npos) << text;
  // A date held as a double would be written with a trailing ".0" even when it is whole, so both
  // places where a number can end are searched: before a comma and before a closing brace.
  EXPECT_EQ(text.find(".0,"), std::string::npos) << "dates are JSON integers: " << text;
  EXPECT_EQ(text.find(".0}"), std::string::npos) << text;
  const auto document = nlohmann::json::parse(text);
  const auto& stored = document["books"][0];
  for (const char* key : {"addedAt", "windowOpenedAt", "windowLastAccessedAt"})
    EXPECT_TRUE(stored[key].is_number_integer()) << key;
  EXPECT_TRUE(stored["readingProgress"]["updatedAt"].is_number_integer());
  EXPECT_EQ(stored["readingProgress"]["archiveEntryPath"], "book.txt");
  EXPECT_EQ(stored["id"], book.id.uuidString());
  EXPECT_EQ(stored["format"], "zip");
  // nlohmann::json sorts object keys itself, so this list proves which keys exist, not their order
  // in the file. The order shows only in the raw text, where "addedAt" comes first.
  const std::vector<std::string> keys = [&] {
    std::vector<std::string> names;
    for (const auto& [key, value] : stored.items()) names.push_back(key);
    return names;
  }();
  EXPECT_EQ(keys, (std::vector<std::string>{"addedAt", "contentFingerprint", "format", "id", "readingProgress",
                                            "storedFileName", "title", "windowLastAccessedAt", "windowOpenedAt"}));

  // Equality after a reload needs the dates in memory to be whole milliseconds already, because
  // the file keeps nothing finer.
  ReaderLibraryStore reopened(library());
  EXPECT_EQ(reopened.books(), store.books()) << "every date reads back equal";
}

// The cases share one folder and build on each other: each leaves its imported book file behind,
// so the number of files to find again goes 1, 2, 3, 4.
TEST_F(Shelf, UnreadableIndexesAreKeptAsideAndTheirBooksFoundAgain) {
  const std::string valid = [&] {
    ReaderLibraryStore store(library());
    imported(store, "a.txt", textBytes("a"));
    return indexText();
  }();
  // Valid JSON with one required key taken out: a single bad book makes the whole index
  // unreadable.
  const auto withoutTitle = [&] {
    auto document = nlohmann::json::parse(valid);
    document["books"][0].erase("title");
    return document.dump();
  }();
  // The last entry swaps the six characters of "text" with its quotes for "pdf" with its quotes.
  // The title is "a", so the first match is the format value.
  const std::pair<const char*, std::string> bad[] = {
      {"corrupt JSON", "{\"books\":[{"},
      {"version 2", "{\"books\":[],\"version\":2}"},
      {"a book without title", withoutTitle},
      {"an unknown format", std::string(valid).replace(valid.find("\"text\""), 6, "\"pdf\"")},
  };
  for (const auto& [what, bytes] : bad) {
    SCOPED_TRACE(what);
    // Clears what the previous case set aside; otherwise the later check for a kept-aside index
    // would pass without this case having made one.
    for (const auto& entry : fs::directory_iterator(library()))
      if (entry.path().filename().string().starts_with("books-v1.json.unreadable-")) fs::remove(entry.path());
    runtime::writeFileAtomically(indexFile(), bytes).value();
    // Counted before the store opens, so it is the number of book files the start-up has to list
    // again from the folder.
    const auto filesBefore =
        std::distance(fs::directory_iterator(library() / "files"), fs::directory_iterator());
    ReaderLibraryStore store(library());
    EXPECT_EQ(std::ssize(store.books()), filesBefore) << "the books in the folder are listed again";
    EXPECT_TRUE(hasKeptAsideIndex(library()));
    // The case's name goes into the text to keep the content different each time. Equal content
    // would return a book already shelved, and the count below would not grow by one.
    const auto book = imported(store, "b.txt", textBytes(what));
    // A second store reads the index from disk, which shows that the import replaced the bad one
    // with a readable index holding both the found books and the new one.
    ReaderLibraryStore reopened(library());
    ASSERT_EQ(std::ssize(reopened.books()), filesBefore + 1);
    EXPECT_TRUE(std::ranges::any_of(reopened.books(), [&](const ReaderBook& shelved) { return shelved.id == book.id; }));
  }
}

TEST_F(Shelf, UnknownKeysLoadAndVanishAtTheNextSave) {
  {
    ReaderLibraryStore store(library());
    imported(store, "a.txt", textBytes("a"));
  }
  auto document = nlohmann::json::parse(indexText());
  document["books"][0]["shelfColour"] = "red";
  // The store itself leaves an absent date out of the file, so a null can only be put there by
  // editing the JSON.
  document["books"][0]["windowOpenedAt"] = nullptr;
  runtime::writeFileAtomically(indexFile(), document.dump()).value();

  ReaderLibraryStore store(library());
  ASSERT_EQ(store.books().size(), 1u);
  EXPECT_FALSE(store.books()[0].windowOpenedAt) << "null reads as absent";
  // The new title is a real change and makes the store write the index again from its own books,
  // which have no place for an unknown key.
  ASSERT_TRUE(store.renameBook(store.books()[0].id, "Renamed"));
  EXPECT_EQ(indexText().find("shelfColour"), std::string::npos);
  EXPECT_EQ(indexText().find("null"), std::string::npos);
}

// The first store is gone before the index is edited, so the repair seen below is the work of the
// next store's constructor alone.
TEST_F(Shelf, StartDropsBooksWithoutFilesAndCleansTitles) {
  ReaderBook kept, gone;
  {
    ReaderLibraryStore store(library());
    kept = imported(store, "a.txt", textBytes("a"));
    gone = imported(store, "b.txt", textBytes("b"));
    // Removed behind the store's back: the index still lists the book, as it would after someone
    // deleted the file by hand.
    fs::remove(store.storedFileURL(gone));
  }
  auto document = nlohmann::json::parse(indexText());
  // The title gets the book's own id and a hyphen in front. Cleaning takes off that prefix only,
  // so the ".txt" at the end stays.
  for (auto& book : document["books"])
    if (book["id"] == kept.id.uuidString()) book["title"] = kept.id.uuidString() + "-Report.txt";
  runtime::writeFileAtomically(indexFile(), document.dump()).value();

  ReaderLibraryStore restarted(library());
  ASSERT_EQ(restarted.books().size(), 1u);
  EXPECT_EQ(restarted.books()[0].title, "Report.txt");
  EXPECT_EQ(indexText().find(gone.id.uuidString()), std::string::npos) << "the index was rewritten";
  // The opening quote matters: without it the search would also match the end of the uncleaned
  // title, id and all.
  EXPECT_NE(indexText().find("\"Report.txt\""), std::string::npos);

  const std::string uuid = kept.id.uuidString();
  // The prefix goes only when something other than blanks follows it; a title that would end up
  // empty stays as it was.
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(uuid + "-   "), uuid + "-   ");
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(uuid), uuid);
  // The id is recognised in lower case too, but as the next check shows, only a hyphen after it
  // marks a prefix.
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(foundation::asciiLowercased(uuid) + "-x"), "x");
  EXPECT_EQ(ReaderLibraryFiles::normalizedTitle(uuid + "_x"), uuid + "_x");
}
