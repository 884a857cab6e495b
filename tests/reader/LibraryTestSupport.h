/*
 * Builds small book files in memory and runs imports against a library placed in a temporary
 * folder. A test takes the bytes of a book, writes them through the fixture's folder and hands the
 * path to import, which turns the store's callback into a plain return value by waiting for it.
 * The path and count helpers look at the "lib" folder on disk, so a store has to be opened on
 * library() for them to see its files.
 */
#pragma once
// A bookshelf in a temporary folder and book files of each format, written at
// test time (EPUB and ZIP with libzip, RAR by the test writer).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "EPUBBookFiles.h"
#include "TestArchives.h"
#include "foundation/AsciiText.h"
#include "reader/library/ReaderLibraryStore.h"
#include "runtime/FileStorage.h"
#include "support/MainLoopWait.h"
#include "support/TempTalvoHome.h"

namespace librarytest {

namespace fs = std::filesystem;
using ImportResult = ReaderLibraryStore::Result<ReaderBook>;

inline std::string epubBytes(const std::string& title, const std::string& text = "Some text of the book.") {
  epubbook::Book book;
  book.title = title;
  book.chapters = {{"c1.xhtml", epubbook::xhtml("One", "<h1>One</h1><p>" + text + "</p>")}};
  return book.bytes();
}

inline std::string zipBytes(const std::string& text = "Chapter 1\nSome text of a zipped book.\n") {
  return epubbook::zipBytes({{"book.txt", text}});
}

inline std::string rarBytes(const std::vector<readertest::TestEntry>& entries) {
  return readertest::rar5Archive(entries);
}

// Different tags give different bytes, and the same tag gives an identical file.
inline std::string textBytes(const std::string& tag = "") {
  return "Chapter 1\nA plain text book " + tag + ".\n\nChapter 2\nMore text.\n";
}

template <class T>
void waitFor(const std::optional<T>& result) {
  TALVO_WAIT_UNTIL(result.has_value());
}

// T must be named by the caller, since it cannot be deduced from a lambda. The callback writes to
// a local by reference, so it must not run after await has returned.
template <class T>
std::optional<T> await(const std::function<void(std::function<void(T)>)>& start) {
  std::optional<T> result;
  start([&](T value) { result = std::move(value); });
  waitFor(result);
  return result;
}

class Shelf : public ::testing::Test {
protected:
  fs::path library() const { return folder.path() / "lib"; }
  fs::path indexFile() const { return library() / "books-v1.json"; }
  std::string indexText() const { return runtime::readWholeFile(indexFile()).value_or(""); }

  ImportResult import(ReaderLibraryStore& store, const fs::path& file,
                      std::optional<std::string> fileName = std::nullopt) {
    auto result = await<ImportResult>([&](auto done) { store.importBook(file, fileName, done); });
    // An empty result, where no callback value came, is reported as missingFile so that callers
    // handle one result type.
    if (!result) return std::unexpected(ReaderLibraryFailure{ReaderLibraryError::missingFile});
    return std::move(*result);
  }
  // A book that must import; the test stops when it does not.
  ReaderBook imported(ReaderLibraryStore& store, const std::string& name, const std::string& bytes) {
    auto book = import(store, folder.write(name, bytes));
    // ASSERT_TRUE needs a void function, so the failure is recorded here and the throw below ends
    // the test.
    EXPECT_TRUE(book) << name << ": " << (book ? "" : book.error().raw());
    if (!book) throw std::runtime_error("import failed: " + name);
    return *book;
  }
  std::size_t storedFileCount() const {
    std::error_code error;
    // A library without a files folder counts as 0; the directory iterator would throw on it.
    if (!fs::exists(library() / "files", error)) return 0;
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(library() / "files")) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }

  testsupport::TempTalvoHome home;
  testsupport::TempFolder folder;
};

} // namespace librarytest
