/*
 * Keeps the bookshelf: a JSON index of books, with the stored copies, covers and share copies
 * beside it. Saved changes go through mutate, which reads the index from disk again, applies a
 * callback, writes the result and publishes it to `books_`, the list the look-ups read. Imports
 * run one at a time from a queue; they and content replacements do their file work in the
 * background and finish with a mutate in a guarded callback. A new file is in place before the
 * index names it, and a removed one is deleted only after the index has dropped it.
 */
#include "reader/library/ReaderLibraryStore.h"

#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "ledrum/StoreFile.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBCoverImage.h"
#include "reader/formats/epub/EPUBPackage.h"
#include "reader/library/EarlierBookContent.h"
#include "reader/text/Unicode.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"
#include "runtime/StoreReports.h"

namespace fs = std::filesystem;

namespace {

// Written by encode and demanded exactly by decode, so raising it makes every index already on
// disk unreadable to this code.
constexpr std::int64_t indexVersion = 1;

// Decoding, salvaging and encoding share these options; if they differed, saved dates would come
// back as other moments.
const foundation::CodingOptions& indexCoding() {
  static const foundation::CodingOptions options{foundation::DateCoding::millisecondsSince1970};
  return options;
}

ReaderLibraryFailure failure(ReaderLibraryError error) { return {error}; }

// A new book's files until the index names them: they go when the import
// fails, loses a race or its store is gone before it finishes.
class PendingBookFiles {
public:
  explicit PendingBookFiles(std::vector<fs::path> files) : files(std::move(files)) {}
  // The exchange leaves the source empty, so only one object deletes the files while the result
  // moves from the background job to its callback. Declaring the move also rules out copies, which
  // would delete twice.
  PendingBookFiles(PendingBookFiles&& other) noexcept : files(std::exchange(other.files, {})) {}
  PendingBookFiles& operator=(PendingBookFiles&&) = delete;
  ~PendingBookFiles() {
    // Errors are ignored because a listed file may never have been written, such as the cover of a
    // book without one.
    for (const auto& file : files) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }
  // Call this only once the index has been saved with the book; from then on the files belong to
  // the shelf.
  void keep() { files.clear(); }

private:
  std::vector<fs::path> files;
};

struct StoredCopy {
  foundation::UUID id;
  ReaderBookFormat format;
};

// The book and format of a file named as an import names its copy,
// "<UUID>.<extension>"; none for any other name.
std::optional<StoredCopy> storedCopyOf(const fs::path& file) {
  const auto format = readerBookFormat(file);
  const auto id = foundation::UUID::parse(file.stem().string());
  // The name is rebuilt and compared, because parsing alone could accept other spellings, such as
  // the same UUID in the other letter case. Only names an import would write may be adopted or
  // deleted.
  if (!format || !id || id->uuidString() + "." + std::string(storedExtension(*format)) != file.filename().string())
    return std::nullopt;
  return StoredCopy{*id, *format};
}

// The regular files in the folder of stored copies.
std::vector<fs::path> storedFiles(const fs::path& storage) {
  std::vector<fs::path> files;
  std::error_code error;
  // A missing folder gives an empty list, and an error while stepping ends the walk with what was
  // found so far. The order is whatever the file system gives.
  for (fs::directory_iterator entry(storage / ReaderLibraryFiles::filesFolderName, error), end; !error && entry != end;
       entry.increment(error)) {
    // Has its own error code, so one entry that cannot be examined is skipped without ending the
    // walk.
    std::error_code typeError;
    if (entry->is_regular_file(typeError)) files.push_back(entry->path());
  }
  return files;
}

// The temporary file of a copy killed mid-way: "<stored name>.XXXXXX".
bool isInterruptedCopy(const fs::path& file) {
  const auto name = file.filename().string();
  const auto dot = name.rfind('.');
  // Seven is the dot plus six characters. In "<UUID>.epub.a1B2c3" the last dot starts ".a1B2c3",
  // and what precedes it is a stored name; a finished "<UUID>.epub" has only five from its last
  // dot and does not match.
  return dot != std::string::npos && name.size() - dot == 7 && storedCopyOf(name.substr(0, dot));
}

// Once per process and folder, before this run imports anything there: a book
// copy named as an import names it that the index does not list goes, with
// its cover, and so does a copy killed mid-way.
void removeUnlistedCopies(const fs::path& storage, const std::vector<ReaderBook>& listed) {
  static std::mutex guard;
  static std::set<fs::path> done;
  {
    std::scoped_lock lock(guard);
    // The first store to open a folder does the clean-up. A later one in the same process must
    // not, since an import may by then have a finished copy that the index does not list yet. The
    // lock covers only this test, not the file work.
    if (!done.insert(storage).second) return;
  }
  std::set<std::string> names;
  for (const auto& book : listed) names.insert(book.storedFileName);
  for (const auto& file : storedFiles(storage)) {
    std::error_code ignored;
    if (isInterruptedCopy(file)) {
      fs::remove(file, ignored);
      continue;
    }
    const auto name = file.filename().string();
    const auto copy = storedCopyOf(file);
    // Files named in any other way stay, among them the staged replacements of updateStoredBook,
    // whose names carry a prefix before the UUID.
    if (!copy || names.contains(name)) continue;
    g_message("book copy %s is on no shelf; removed", name.c_str());
    fs::remove(file, ignored);
    fs::remove(ReaderLibraryFiles::coverImageURL(copy->id, storage), ignored);
  }
}

} // namespace

// Tells the index's StoreFile how to turn the file into a list of books and back. `problem`
// carries what was wrong out of decode, next to whatever books could still be read.
struct ReaderLibraryIndexTraits {
  using Value = std::vector<ReaderBook>;

  static Value empty() { return {}; }

  // Another version makes the file unreadable (it is then kept aside). A
  // damaged book costs only what is wrong in it: each book reads on its own
  // and a field that does not read takes its default.
  static Value decode(const foundation::Json& document, std::string& problem) {
    const auto version = document.find("version");
    // The type is tested before the value is read, so a version written as text or as a fraction
    // is reported instead of being converted.
    if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() != indexVersion) {
      problem = "version is not 1";
      return {};
    }
    const auto list = document.find("books");
    if (list == document.end() || !list->is_array()) {
      problem = "books missing";
      return {};
    }
    Value books;
    // Counts every entry, also those that cannot be read, so the position in the message matches
    // the one in the file.
    std::size_t index = 0;
    for (const auto& entry : *list) {
      auto book = foundation::decodeFromJson<ReaderBook>(entry, indexCoding());
      if (book) {
        books.push_back(std::move(*book));
      } else {
        // Only the first problem is kept for the report; later damaged entries are still salvaged.
        if (problem.empty())
          problem = "books[" + std::to_string(index) + "]" + book.error().path + ": " + book.error().message;
        std::string defaulted;
        // An entry that not even salvaging can read is left out, and the books after it still
        // load.
        if (auto salvaged = salvageReaderBook(entry, indexCoding(), defaulted)) books.push_back(std::move(*salvaged));
      }
      ++index;
    }
    return books;
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) {
    // The list is encoded with the same options decode uses, and a failure comes back as text
    // rather than as a partial document.
    auto list = foundation::encodeToJson(value, indexCoding());
    if (!list) return std::unexpected(list.error().description());
    return foundation::Json{{"books", std::move(*list)}, {"version", indexVersion}};
  }

  // Saves go through mutate(), which re-reads the file itself.
  static Value merge(const Value&, const Value& ours, const Value&) { return ours; }
};

// Loads the index, drops books without files, and shows the result in `books_` before anything is
// written. Stored files are then compared with the index: a lost index is refilled from them, an
// intact one decides which of them are leftovers. Only if that changed the list is the repair
// saved through mutate.
ReaderLibraryStore::ReaderLibraryStore(std::optional<fs::path> storageDirectory)
    : storageDirectory_(storageDirectory ? std::move(*storageDirectory)
                                         : runtime::AppFolders::data() / ReaderLibraryFiles::folderName),
      index(std::make_unique<ledrum::detail::StoreFile<ReaderLibraryIndexTraits>>(
          storageDirectory_ / ReaderLibraryFiles::indexFileName, runtime::StoredData::bookshelf)) {
  // Start-up repair: books whose files are gone leave the shelf, titles made
  // from "<UUID>-name" keep the name.
  const auto loaded = index->load();
  std::vector<ReaderBook> kept;
  // Each book is a copy: `loaded` must stay as read, for the fingerprints and for the comparison
  // that decides whether anything needs saving.
  for (auto book : loaded) {
    std::error_code error;
    if (!fs::exists(storedFileURL(book), error)) continue;
    book.title = ReaderLibraryFiles::normalizedTitle(book.title);
    kept.push_back(std::move(book));
  }
  std::error_code indexError;
  // Lost means that loading left an issue or that there is no index file. Only then do unlisted
  // files become books; beside an intact index they are unfinished imports and are removed
  // instead.
  const bool indexLost =
      index->lastIssue() || !fs::exists(storageDirectory_ / ReaderLibraryFiles::indexFileName, indexError);
  const auto found = indexLost ? booksFoundInFiles(kept) : std::vector<ReaderBook>{};
  books_ = kept;
  books_.insert(books_.end(), found.begin(), found.end());
  std::map<std::string, std::optional<std::string>> fingerprints;
  // Taken from `loaded`, not `kept`, so a book just dropped for its missing file still has its
  // fingerprint here.
  for (const auto& book : loaded) fingerprints.emplace(book.storedFileName, book.contentFingerprint);
  // An index read whole lists every book; a stored copy it does not list is an
  // import the program stopped in before listing it.
  if (!indexLost && index->current()) removeUnlistedCopies(storageDirectory_, loaded);
  EarlierBookContent::recoverLeftovers(storageDirectory_ / ReaderLibraryFiles::filesFolderName,
                                       ReaderLibraryFiles::validatingPrefix, std::move(fingerprints));
  // An ordinary start, where nothing was repaired, ends here without writing the index.
  if (kept == loaded && found.empty()) return;
  // The same repair applied to what is on disk now; a failure is left for the next start.
  (void)mutate([this, found](std::vector<ReaderBook>& books) -> Result<Change> {
    std::vector<ReaderBook> repaired;
    for (auto book : books) {
      std::error_code error;
      if (!fs::exists(storedFileURL(book), error)) continue;
      book.title = ReaderLibraryFiles::normalizedTitle(book.title);
      repaired.push_back(std::move(book));
    }
    for (const auto& book : found) {
      // The list on disk may have gained the same book since the load, for instance from another
      // window, so each found book is checked against it again.
      const bool listed = std::ranges::any_of(
          repaired, [&](const ReaderBook& other) { return other.storedFileName == book.storedFileName; });
      if (!listed) repaired.push_back(book);
    }
    // The repair may already be on disk; in that case nothing is written.
    if (repaired == books) return Change::none;
    books = std::move(repaired);
    return Change::changed;
  });
}

// Rebuilds shelf entries from file names alone. They carry no fingerprint, so a later import of
// the same bytes recognises them by hashing the stored file and fills it in.
std::vector<ReaderBook> ReaderLibraryStore::booksFoundInFiles(const std::vector<ReaderBook>& listed) const {
  std::vector<ReaderBook> found;
  for (const auto& file : storedFiles(storageDirectory_)) {
    const auto copy = storedCopyOf(file);
    if (!copy) continue;
    const auto name = file.filename().string();
    // The identifier is compared as well as the name, and against `found` too, so two files with
    // one UUID and different extensions give a single book.
    const auto isListed = [&](const ReaderBook& book) { return book.storedFileName == name || book.id == copy->id; };
    if (std::ranges::any_of(listed, isListed) || std::ranges::any_of(found, isListed)) continue;
    std::string title = copy->format == ReaderBookFormat::epub ? epubTitle(file) : std::string();
    found.push_back(ReaderBook::make(copy->id, std::move(title), name, copy->format, std::nullopt));
  }
  // Directory order is not defined; sorting by name makes the rebuilt shelf the same each time.
  std::ranges::sort(found, {}, [](const ReaderBook& book) { return book.storedFileName; });
  return found;
}

// Any step that fails gives an empty title, so a damaged EPUB still returns to the shelf instead
// of being lost.
std::string ReaderLibraryStore::epubTitle(const fs::path& file) {
  const auto archive = reader::EPUBArchive::open(file);
  if (!archive) return {};
  const auto entries = archive->indexEntries();
  if (!entries) return {};
  const auto package = reader::readEPUBPackage(*archive, *entries);
  return package ? std::string(reader::text::trimWhitespace(package->title)) : std::string();
}

// Callbacks hold `this`, so their lifetime ends first. The token then tells a running import that
// its store has gone; the job checks it between steps and takes its files with it.
ReaderLibraryStore::~ReaderLibraryStore() {
  lifetime.end();
  importsEnded.cancel();
}

std::optional<ledrum::StoreIssue> ReaderLibraryStore::lastIssue() const { return index->lastIssue(); }

// Reads the disk without touching `books_`; callers decide whether to publish the result.
ReaderLibraryStore::Result<std::vector<ReaderBook>> ReaderLibraryStore::currentIndex() {
  auto current = index->current();
  if (!current) return std::unexpected(ReaderLibraryFailure{current.error()});
  return std::move(*current);
}

// Runs `change` on the list as it is on disk, not on `books_`, so edits saved by other windows are
// not overwritten. With WhenUnsaved::fail an unsaved change is refused and nothing is shown; with
// keep it is shown and remembered, then repeated on the next readable index.
ReaderLibraryStore::Result<ReaderLibraryStore::Change> ReaderLibraryStore::mutate(const Mutation& change,
                                                                                  WhenUnsaved whenUnsaved) {
  auto current = currentIndex();
  // An index that cannot be read now: a kept change goes on from what this window shows.
  if (!current && whenUnsaved == WhenUnsaved::fail) return std::unexpected(current.error());
  const bool readable = current.has_value();
  if (!readable) runtime::reportStoreNotSaved(runtime::StoredData::bookshelf, runtime::FileError::ioFailure);
  // `books_` already contains the kept changes, so they are repeated only on a list fresh from
  // disk.
  std::vector<ReaderBook> books = readable ? std::move(*current) : books_;
  if (readable)
    for (const auto& earlier : unsaved) (void)earlier(books);
  auto changed = change(books);
  // A refused change leaves everything as it was: nothing is written, published or dropped from
  // the kept changes.
  if (!changed) return std::unexpected(changed.error());
  // Kept changes are reason enough to write. If one is waiting and this change reports none, the
  // list is still saved, and success clears the waiting one.
  if (*changed == Change::changed || (readable && !unsaved.empty())) {
    // No write is tried on an index that could not be read, since the list in hand may lack what
    // other windows saved there.
    auto written = readable ? index->replace(books)
                            : std::expected<void, ledrum::StoreError>(std::unexpected(ledrum::StoreError::ioFailure));
    if (!written && *changed == Change::changed) {
      // Returning here skips the publish below, so the window never shows a change the caller is
      // told has failed.
      if (whenUnsaved == WhenUnsaved::fail) {
        // The system's reason, when it gave one, says more than "not saved".
        if (const auto why = index->lastWriteFailure()) return std::unexpected(ReaderLibraryFailure{*why});
        return std::unexpected(ReaderLibraryFailure{written.error()});
      }
      // The store has told the person; the change lives on here.
      unsaved.push_back(change);
    } else if (written) {
      // The list just written included every kept change, so none has to be repeated.
      unsaved.clear();
    }
  }
  // Also when nothing was written: what other windows saved shows here now.
  publish(std::move(books));
  return *changed;
}

// An equal list sends no signal, so mutations that change nothing cause no redraw. `books_` is set
// before the signal, so listeners read the new state.
void ReaderLibraryStore::publish(std::vector<ReaderBook> books) {
  if (books == books_) return;
  books_ = std::move(books);
  booksChanged.emit();
}

fs::path ReaderLibraryStore::storedFileURL(const ReaderBook& book) const {
  return ReaderLibraryFiles::storedFileURL(book, storageDirectory_);
}

fs::path ReaderLibraryStore::coverImageURL(const ReaderBook& book) const {
  return ReaderLibraryFiles::coverImageURL(book.id, storageDirectory_);
}

ReaderLibraryStore::Result<fs::path> ReaderLibraryStore::fileURL(const ReaderBook& book) const {
  auto path = storedFileURL(book);
  std::error_code error;
  if (!fs::exists(path, error)) return std::unexpected(failure(ReaderLibraryError::missingFile));
  return path;
}

// Looks only at `books_`, so continueImport publishes the disk's list first. A book without a
// fingerprint never matches here; the import compares those by hashing.
std::optional<ReaderBook> ReaderLibraryStore::existingBook(ReaderBookFormat format,
                                                           const std::string& contentFingerprint) const {
  for (const auto& book : books_)
    if (book.format == format && book.contentFingerprint == contentFingerprint) return book;
  return std::nullopt;
}

ReaderLibraryStore::Result<ReaderBook> ReaderLibraryStore::moveToFront(const foundation::UUID& id) {
  std::optional<ReaderBook> front;
  auto moved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
    const auto it = std::ranges::find(books, id, &ReaderBook::id);
    if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
    // Already in front: the book is returned without writing the index.
    if (it == books.begin()) {
      front = *it;
      return Change::none;
    }
    // Moves one book and keeps the order of the rest: with the third of A, B, C chosen, the list
    // becomes C, A, B.
    std::rotate(books.begin(), it, it + 1);
    front = books.front();
    return Change::changed;
  });
  if (!moved) return std::unexpected(moved.error());
  // Each path on which the change succeeds has set `front`, so it holds a value here.
  return *front;
}

ReaderLibraryStore::Result<ReaderBook> ReaderLibraryStore::markWindowOpened(foundation::UUID id) {
  // Kept changes run again later: they hold their values, no references.
  auto opened = mutate(
      [id](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
        const auto now = wholeMillisecondsNow();
        // The opening time is set once and survives further calls until the window is marked
        // closed; the access time moves with each call.
        if (!it->windowOpenedAt) it->windowOpenedAt = now;
        it->windowLastAccessedAt = now;
        return Change::changed;
      },
      WhenUnsaved::keep);
  if (!opened) return std::unexpected(opened.error());
  // Read back from the list mutate has just published, because the change may not write into a
  // local of this call.
  const auto updated = std::ranges::find(books_, id, &ReaderBook::id);
  if (updated == books_.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
  return *updated;
}

ReaderLibraryStore::Result<void> ReaderLibraryStore::markWindowClosed(const foundation::UUID& id) {
  auto closed = mutate(
      [id](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        // Closing the window of a book that is no longer listed is no failure, unlike opening one:
        // there is nothing left to clear.
        if (it == books.end()) return Change::none;
        it->windowOpenedAt.reset();
        it->windowLastAccessedAt.reset();
        return Change::changed;
      },
      WhenUnsaved::keep);
  if (!closed) return std::unexpected(closed.error());
  return {};
}

ReaderLibraryStore::Result<void> ReaderLibraryStore::markAllWindowsClosed() {
  auto closed = mutate(
      [](std::vector<ReaderBook>& books) -> Result<Change> {
        // Without an open window nothing is written. With one, the loop below clears the access
        // times of all books, not just the open ones.
        if (std::ranges::none_of(books, [](const ReaderBook& book) { return book.windowOpenedAt.has_value(); }))
          return Change::none;
        for (auto& book : books) {
          book.windowOpenedAt.reset();
          book.windowLastAccessedAt.reset();
        }
        return Change::changed;
      },
      WhenUnsaved::keep);
  if (!closed) return std::unexpected(closed.error());
  return {};
}

std::vector<ReaderBook> ReaderLibraryStore::booksWithOpenWindows() const {
  std::vector<ReaderBook> open;
  for (const auto& book : books_)
    if (book.windowOpenedAt) open.push_back(book);
  // Stable, so books that compare equal keep their shelf order.
  std::ranges::stable_sort(open, ReaderLibraryFiles::isMoreRecentlyActive);
  return open;
}

ReaderLibraryStore::Result<ReaderPresentation> ReaderLibraryStore::presentation(const ReaderBook& book) const {
  auto file = fileURL(book);
  if (!file) return std::unexpected(file.error());
  switch (book.format) {
  case ReaderBookFormat::epub: return ReaderPresentation::epub(*file, book.title, book.id);
  case ReaderBookFormat::text: return ReaderPresentation::text(*file, book.title, book.id);
  case ReaderBookFormat::rar: return ReaderPresentation::archive(*file, book.title, ReaderArchiveFormat::rar, book.id);
  case ReaderBookFormat::zip: return ReaderPresentation::archive(*file, book.title, ReaderArchiveFormat::zip, book.id);
  }
  // Reached only if `format` holds none of the listed values; each case above returns.
  return std::unexpected(failure(ReaderLibraryError::missingFile));
}

std::optional<reader::ReaderReadingProgress> ReaderLibraryStore::readingProgress(const foundation::UUID& id) const {
  const auto it = std::ranges::find(books_, id, &ReaderBook::id);
  if (it == books_.end()) return std::nullopt;
  return it->readingProgress;
}

ReaderLibraryStore::Result<void>
ReaderLibraryStore::updateReadingProgress(const reader::ReaderReadingProgress& progress, const foundation::UUID& id) {
  // Clamps the index into the chunks: of 10 chunks, index 12 becomes 9 and index -3 becomes 0.
  // With a total of 0 the result is -1, which is never stored because the change refuses totals
  // below 1.
  const std::int64_t chunk = std::min(progress.totalChunks - 1, std::max<std::int64_t>(progress.chunkIndex, 0));
  auto saved = mutate(
      [id, progress, chunk](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        if (it == books.end() || progress.totalChunks < 1)
          return std::unexpected(failure(ReaderLibraryError::missingFile));
        // Compared with the clamped chunk and without the time, so reporting the same place again
        // does not write the index.
        if (const auto& old = it->readingProgress;
            old && old->archiveEntryPath == progress.archiveEntryPath && old->chunkIndex == chunk &&
            old->totalChunks == progress.totalChunks && old->characterOffset == progress.characterOffset)
          return Change::none;
        it->readingProgress = reader::ReaderReadingProgress{progress.archiveEntryPath, chunk, progress.totalChunks,
                                                            wholeMillisecondsNow(), progress.characterOffset};
        return Change::changed;
      },
      WhenUnsaved::keep);
  if (!saved) return std::unexpected(saved.error());
  return {};
}

// Sends the result through an empty background job, so a completion is not run inside the call
// that requested it, even when the answer is known at once.
void ReaderLibraryStore::completeLater(Completion<ReaderBook> completion, Result<ReaderBook> result) {
  runtime::runInBackground([] { return 0; }, lifetime.guard([completion = std::move(completion),
                                                             result = std::move(result)](int) { completion(result); }));
}

// ---- import ----------------------------------------------------------------
// The fingerprint of the source, a book already on the shelf, an old book
// without a fingerprint that has the same bytes, else a validated copy.

void ReaderLibraryStore::importBook(const fs::path& file, std::optional<std::string> fileName,
                                    Completion<ReaderBook> completion) {
  // The queue lets one import run at a time, so two files with the same content handed over
  // together meet as one book: the second finds the first already listed.
  pendingImports.push_back({file, std::move(fileName), std::move(completion)});
  if (!importRunning) startNextImport();
}

// Takes the head of the queue and wraps its completion, so finishing one import, well or badly,
// starts the next.
void ReaderLibraryStore::startNextImport() {
  if (pendingImports.empty()) return;
  auto next = std::move(pendingImports.front());
  pendingImports.pop_front();
  importRunning = true;
  importNow(next.file, std::move(next.fileName),
            [this, completion = std::move(next.completion)](Result<ReaderBook> result) {
              // Cleared before the completion runs, so a book handed over from inside it starts at
              // once. The test afterwards then sees that import running and does not start a
              // second beside it.
              importRunning = false;
              completion(std::move(result));
              // The completion may have handed over another book, which then started.
              if (!importRunning) startNextImport();
            });
}

void ReaderLibraryStore::importNow(const fs::path& file, std::optional<std::string> fileName,
                                   Completion<ReaderBook> completion) {
  const auto format = readerBookFormat(file);
  // A folder, FIFO or device is no book; a missing file is said as missing by the read.
  std::error_code error;
  // status follows links, so a link to a regular file is accepted.
  const auto found = fs::status(file, error);
  if (!format || (fs::exists(found) && !fs::is_regular_file(found))) {
    completeLater(std::move(completion), std::unexpected(failure(ReaderLibraryError::unsupportedFormat)));
    return;
  }
  runtime::runInBackground(
      [file] { return ReaderLibraryFiles::contentFingerprint(file); },
      lifetime.guard([this, format = *format, file, fileName = std::move(fileName),
                      completion = std::move(completion)](Result<std::string> fingerprint) mutable {
        if (!fingerprint) {
          completion(std::unexpected(fingerprint.error()));
          return;
        }
        continueImport(format, std::move(*fingerprint), file, std::move(fileName), std::move(completion));
      }));
}

// Decides between three outcomes: a listed book with the same fingerprint moves to the front, an
// old book without one is recognised by its bytes, and anything else is copied.
void ReaderLibraryStore::continueImport(ReaderBookFormat format, std::string fingerprint, const fs::path& file,
                                        std::optional<std::string> fileName, Completion<ReaderBook> completion) {
  // Publishes what other windows saved, so the look-ups below see it.
  if (auto current = currentIndex()) publish(std::move(*current));
  if (auto existing = existingBook(format, fingerprint)) {
    completion(moveToFront(existing->id));
    return;
  }
  // Identifiers and paths are copied out, so the background job reads neither `books_` nor the
  // store.
  std::vector<std::pair<foundation::UUID, fs::path>> candidates;
  for (const auto& book : books_)
    if (book.format == format && !book.contentFingerprint) candidates.emplace_back(book.id, storedFileURL(book));
  if (candidates.empty()) {
    copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
    return;
  }
  using Match = Result<std::optional<foundation::UUID>>;
  runtime::runInBackground(
      [candidates, fingerprint]() -> Match {
        for (const auto& [id, stored] : candidates) {
          auto hashed = ReaderLibraryFiles::contentFingerprint(stored);
          if (!hashed) return std::unexpected(hashed.error());
          // The first match ends the search; hashing the remaining old books would change nothing.
          if (*hashed == fingerprint) return std::optional(id);
        }
        return std::optional<foundation::UUID>();
      },
      lifetime.guard([this, format, fingerprint, file, fileName = std::move(fileName),
                      completion = std::move(completion)](Match match) mutable {
        if (!match) {
          completion(std::unexpected(match.error()));
          return;
        }
        if (!*match) {
          copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
          return;
        }
        // The old book keeps its place in history and takes the fingerprint; it goes to the front.
        std::optional<ReaderBook> adopted;
        auto saved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
          const auto it = std::ranges::find(books, **match, &ReaderBook::id);
          // The book was removed while it was being hashed. `adopted` stays empty, and the import
          // goes on to copy the file as a new book.
          if (it == books.end()) return Change::none;
          // From now on existingBook finds this book directly, and its file need not be hashed
          // again for another import.
          it->contentFingerprint = fingerprint;
          std::rotate(books.begin(), it, it + 1);
          adopted = books.front();
          return Change::changed;
        });
        if (!saved) {
          completion(std::unexpected(saved.error()));
          return;
        }
        if (adopted) {
          completion(*adopted);
          return;
        }
        copyAndAdd(format, std::move(fingerprint), file, std::move(fileName), std::move(completion));
      }));
}

void ReaderLibraryStore::copyAndAdd(ReaderBookFormat format, std::string fingerprint, const fs::path& file,
                                    std::optional<std::string> fileName, Completion<ReaderBook> completion) {
  // Ties the new files to the result: if the result is dropped before keep(), the files are
  // deleted with it.
  struct Copied {
    ReaderBook book;
    PendingBookFiles files;
  };
  // The background job works from copies like this one and does not use `this`, as the store may
  // go while it runs.
  const fs::path storage = storageDirectory_;
  runtime::runInBackground(
      [file, storage, format, fingerprint, fileName, ended = importsEnded]() -> Result<Copied> {
        std::error_code error;
        const fs::path files = storage / ReaderLibraryFiles::filesFolderName;
        fs::create_directories(files, error);
        if (error) return std::unexpected(ReaderLibraryFailure{runtime::writeFailure(error.value())});
        const auto id = foundation::UUID::random();
        // Must keep the exact form storedCopyOf checks; otherwise start-up could neither restore
        // the book after a lost index nor clear away an unfinished copy.
        const std::string storedName = id.uuidString() + "." + std::string(storedExtension(format));
        const fs::path target = files / storedName;
        // Set up before the copy begins, so every return from here on deletes the files unless
        // they are handed on with the result.
        PendingBookFiles pending({target, ReaderLibraryFiles::coverImageURL(id, storage)});
        // Through a temporary file, with the system's own reason when it
        // refuses: a disk that fills partway is named as full.
        if (auto copied = runtime::copyFileAtomically(file, target); !copied)
          return std::unexpected(ReaderLibraryFailure{copied.error()});
        // The store went meanwhile (its window closed, the program quits): the copy goes with it.
        if (ended.isCancelled()) return std::unexpected(failure(ReaderLibraryError::missingFile));
        // The copy is checked, not the source, which could still change; what was validated is
        // what the shelf keeps.
        auto validated = ReaderLibraryFiles::validateBookFile(target, format);
        if (!validated) return std::unexpected(validated.error());
        // The book's own title comes first, then the name the caller supplied, then the name of
        // the source file.
        std::string bookTitle = *validated
                                    ? std::move(**validated)
                                    : ReaderLibraryFiles::title(fileName ? std::string_view(*fileName)
                                                                         : std::string_view(file.filename().native()));
        // The cover is taken out once, here; a book without one shows its generated cover.
        if (format == ReaderBookFormat::epub)
          if (const auto cover = reader::readEPUBCoverImage(target))
            (void)runtime::writeFileAtomically(ReaderLibraryFiles::coverImageURL(id, storage), *cover);
        if (auto flushed = ReaderLibraryFiles::flushToDisk(target); !flushed) return std::unexpected(flushed.error());
        // Asked again, because validating, taking out the cover and flushing can take long enough
        // for the store to go.
        if (ended.isCancelled()) return std::unexpected(failure(ReaderLibraryError::missingFile));
        return Copied{ReaderBook::make(id, std::move(bookTitle), storedName, format, fingerprint), std::move(pending)};
      },
      lifetime.guard([this, format, fingerprint, completion = std::move(completion)](Result<Copied> copied) {
        if (!copied) {
          completion(std::unexpected(copied.error()));
          return;
        }
        // The second look: another import of the same content may have
        // finished while this one copied; that book wins and this copy goes.
        std::optional<ReaderBook> result;
        bool lostRace = false;
        auto saved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
          const auto existing = std::ranges::find_if(books, [&](const ReaderBook& book) {
            return book.format == format && book.contentFingerprint == fingerprint;
          });
          lostRace = existing != books.end();
          if (lostRace) {
            // The earlier book is already in front, so there is nothing to save and it is simply
            // returned.
            if (existing == books.begin()) {
              result = *existing;
              return Change::none;
            }
            std::rotate(books.begin(), existing, existing + 1);
          } else {
            books.insert(books.begin(), copied->book);
          }
          result = books.front();
          return Change::changed;
        });
        // Only a saved entry of our own makes the files permanent. After a failed save or a lost
        // race, `copied` still owns them and deletes them when it goes.
        if (saved && !lostRace) copied->files.keep();
        if (!saved) {
          completion(std::unexpected(saved.error()));
          return;
        }
        completion(*result);
      }),
      importsEnded);
}

// ---- renaming, removal with staged files, replacing an EPUB's content, share copies

ReaderLibraryStore::Result<void> ReaderLibraryStore::renameBook(const foundation::UUID& id, std::string_view newTitle) {
  // Rejected before the index is read, so an empty title never reaches it. The stored title is the
  // trimmed one.
  const std::string trimmed(reader::text::trimWhitespace(newTitle));
  if (trimmed.empty()) return std::unexpected(failure(ReaderLibraryError::emptyTitle));
  auto renamed = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
    const auto it = std::ranges::find(books, id, &ReaderBook::id);
    if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
    it->title = trimmed;
    return Change::changed;
  });
  if (!renamed) return std::unexpected(renamed.error());
  return {};
}

ReaderLibraryStore::Result<void> ReaderLibraryStore::removeBook(const ReaderBook& book) { return removeBooks({book}); }

// Moves the files aside under names no import would use. Until the index is saved each book can
// come back by a rename, which needs no space and copies no data.
ReaderLibraryStore::Result<std::vector<ReaderLibraryStore::StagedFile>>
ReaderLibraryStore::stageFilesForRemoval(const std::vector<ReaderBook>& targets) const {
  std::vector<StagedFile> staged;
  for (const auto& book : targets) {
    const fs::path stored = storedFileURL(book);
    std::error_code error;
    if (!fs::exists(stored, error)) continue;
    const fs::path staging = storageDirectory_ / (std::string(ReaderLibraryFiles::deletingPrefix) +
                                                  foundation::UUID::random().uuidString() + "-" + book.id.uuidString());
    fs::rename(stored, staging, error);
    if (error) {
      // Puts back what was already moved, so a failure partway leaves all the books where the
      // index expects them.
      ReaderLibraryFiles::restoreStagedFiles(staged);
      return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
    }
    staged.emplace_back(stored, staging);
  }
  return staged;
}

ReaderLibraryStore::Result<void> ReaderLibraryStore::removeBooks(const std::vector<ReaderBook>& books) {
  std::set<foundation::UUID> ids;
  for (const auto& book : books) ids.insert(book.id);
  if (ids.empty()) return {};
  // What is on disk now decides which books are still there to remove.
  auto current = currentIndex();
  if (!current) return std::unexpected(current.error());
  // Built from the index on disk, so the paths follow its current entries and not the possibly
  // outdated books passed in.
  std::vector<ReaderBook> targets;
  for (const auto& book : *current)
    if (ids.contains(book.id)) targets.push_back(book);
  if (targets.empty()) {
    publish(std::move(*current));
    return {};
  }
  auto staged = stageFilesForRemoval(targets);
  if (!staged) return std::unexpected(staged.error());
  // Erases by identifier on a list read once more, so books added by another window in the
  // meantime stay.
  auto removed = mutate([&](std::vector<ReaderBook>& list) -> Result<Change> {
    std::erase_if(list, [&](const ReaderBook& book) { return ids.contains(book.id); });
    return Change::changed;
  });
  if (!removed) {
    // The index still lists these books, so their files must return before the failure is
    // reported.
    ReaderLibraryFiles::restoreStagedFiles(*staged);
    return std::unexpected(removed.error());
  }
  for (const auto& [stored, staging] : *staged) {
    std::error_code error;
    fs::remove(staging, error);
  }
  for (const auto& book : targets) {
    std::error_code error;
    fs::remove_all(shareCacheDirectory(book), error);
    fs::remove(coverImageURL(book), error);
  }
  return {};
}

// Wraps ready-made bytes as a write step: they go to the staged path, and the title comes from
// checking that file. Everything after that is shared with the other overload.
void ReaderLibraryStore::updateStoredBook(const ReaderBook& book, std::string data, Completion<ReaderBook> completion) {
  updateStoredBook(
      book,
      [data = std::move(data)](const fs::path&, const fs::path& staged) -> Result<std::string> {
        if (auto written = runtime::writeFileAtomically(staged, data); !written)
          return std::unexpected(ReaderLibraryFailure{written.error()});
        return ReaderLibraryFiles::validatedEPUBTitle(staged, ReaderLibraryFiles::title(staged.filename().string()));
      },
      std::move(completion));
}

// Until the rename the stored book is untouched, and afterwards `earlier` can restore it, so a
// failure at any step leaves the book as the index describes it.
void ReaderLibraryStore::updateStoredBook(const ReaderBook& book, StagedWrite write,
                                          Completion<ReaderBook> completion) {
  const bool onShelf = std::ranges::find(books_, book.id, &ReaderBook::id) != books_.end();
  if (book.format != ReaderBookFormat::epub || !onShelf) {
    completeLater(std::move(completion), std::unexpected(failure(ReaderLibraryError::missingFile)));
    return;
  }
  struct Replaced {
    std::string title;
    std::string fingerprint;
    // Decides the outcome by its lifetime: dropped with the result it puts the old content back,
    // released it no longer does.
    EarlierBookContent earlier;
  };
  const fs::path target = storedFileURL(book);
  runtime::runInBackground(
      [target, write = std::move(write)]() -> Result<Replaced> {
        const fs::path staged = target.parent_path() / (std::string(ReaderLibraryFiles::validatingPrefix) +
                                                        foundation::UUID::random().uuidString() + ".epub");
        std::error_code error;
        const auto discard = [&](ReaderLibraryFailure why) -> Result<Replaced> {
          fs::remove(staged, error);
          return std::unexpected(why);
        };
        // Returns directly and not through `discard`, because nothing has been staged yet.
        if (!fs::exists(target, error)) return std::unexpected(failure(ReaderLibraryError::missingFile));
        auto bookTitle = write(target, staged);
        if (!bookTitle) return discard(bookTitle.error());
        // The new file opens as an archive whose entries the reader can list.
        auto archive = reader::EPUBArchive::open(staged);
        if (archive) {
          if (auto entries = archive->indexEntries(); !entries) archive = std::unexpected(entries.error());
        }
        if (!archive) {
          if (const auto* documentError = std::get_if<reader::ReaderDocumentError>(&archive.error().reason))
            return discard(ReaderLibraryFailure{TalvoEPUBWriteFailure::of(*documentError)});
          // The reason is either a document error, handled above, or an archive error, so this get
          // is valid. The zip code is passed on for the message.
          const auto& zip = std::get<reader::EPUBArchiveError>(archive.error().reason);
          return discard(
              ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::archiveError, zip.zipError}});
        }
        auto fingerprint = ReaderLibraryFiles::contentFingerprint(staged);
        if (!fingerprint) return discard(fingerprint.error());
        // From here on the earlier content goes back over the book unless the index records the new one.
        auto earlier = EarlierBookContent::keep(target, ReaderLibraryFiles::validatingPrefix);
        if (!earlier) return discard(ReaderLibraryFailure{runtime::FileError::ioFailure});
        // Replaces the book in one step: a reader opening the path gets either the old file or the
        // new one, never a partly written one.
        fs::rename(staged, target, error);
        if (error) return discard(ReaderLibraryFailure{runtime::FileError::ioFailure});
        // The new content is on the disk before the index records its fingerprint.
        if (auto flushed = ReaderLibraryFiles::flushToDisk(target); !flushed) return std::unexpected(flushed.error());
        return Replaced{std::move(*bookTitle), std::move(*fingerprint), std::move(*earlier)};
      },
      lifetime.guard([this, id = book.id, completion = std::move(completion)](Result<Replaced> replaced) {
        if (!replaced) {
          completion(std::unexpected(replaced.error()));
          return;
        }
        std::optional<ReaderBook> updated;
        auto saved = mutate([&](std::vector<ReaderBook>& books) -> Result<Change> {
          const auto it = std::ranges::find(books, id, &ReaderBook::id);
          if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
          // A package without a title would leave a blank entry on the shelf, so the localized
          // placeholder is stored.
          it->title = replaced->title.empty() ? AppLanguage::localized("reader.untitledBook") : replaced->title;
          it->contentFingerprint = replaced->fingerprint;
          it->windowLastAccessedAt = wholeMillisecondsNow();
          updated = *it;
          return Change::changed;
        });
        // Not saved: the index still describes the earlier content, which goes back as `replaced` goes.
        if (!saved) {
          completion(std::unexpected(saved.error()));
          return;
        }
        // Freeing a large book's blocks takes a while: not on the main loop.
        runtime::runInBackground(
            [earlier = replaced->earlier.release()] {
              std::error_code ignored;
              fs::remove(earlier, ignored);
            },
            [] {});
        // `updated` is set whenever the mutation succeeds, since its only other exit is the
        // missing-book failure.
        completion(*updated);
      }));
}

fs::path ReaderLibraryStore::shareCacheDirectory(const ReaderBook& book) const {
  return storageDirectory_ / ReaderLibraryFiles::shareCacheFolderName / book.id.uuidString();
}

ReaderLibraryStore::Result<fs::path> ReaderLibraryStore::shareURL(const ReaderBook& book) const {
  auto source = fileURL(book);
  if (!source) return std::unexpected(source.error());
  // The key changes with the content, so after updateStoredBook a share goes to a new folder and
  // does not find the earlier copy.
  const fs::path folder = shareCacheDirectory(book) / ReaderLibraryFiles::shareCacheKey(book, *source);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  const fs::path target = folder / ReaderLibraryFiles::shareFileName(book);
  // The folder stands for this content and the name for this title, so a file already there can be
  // handed out as it is.
  if (fs::exists(target, error)) return target;
  // The link gives the share sheet a readable name without duplicating the book; a copy is made
  // only if the link fails.
  fs::create_hard_link(*source, target, error);
  if (!error) return target;
  error.clear();
  fs::copy_file(*source, target, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  return target;
}
