#include "reader/library/ReaderLibraryStore.h"

#include <algorithm>
#include <map>

#include "ledrum/StoreFile.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/formats/epub/EPUBPackage.h"
#include "reader/library/EarlierBookContent.h"
#include "reader/text/Unicode.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"
#include "runtime/StoreReports.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t indexVersion = 1;
constexpr std::size_t uuidTextLength = 36;

const foundation::CodingOptions& indexCoding() {
  static const foundation::CodingOptions options{foundation::DateCoding::millisecondsSince1970};
  return options;
}

ReaderLibraryFailure failure(ReaderLibraryError error) { return {error}; }

} // namespace

struct ReaderLibraryIndexTraits {
  using Value = std::vector<ReaderBook>;

  static Value empty() { return {}; }

  // The whole file or nothing: a bad book, an unknown format or another
  // version makes the file unreadable (and it is then kept aside).
  static Value decode(const foundation::Json& document, std::string& problem) {
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer() || version->get<std::int64_t>() != indexVersion) {
      problem = "version is not 1";
      return {};
    }
    const auto list = document.find("books");
    if (list == document.end()) {
      problem = "books missing";
      return {};
    }
    auto books = foundation::decodeFromJson<std::vector<ReaderBook>>(*list, indexCoding());
    if (!books) {
      problem = "books" + books.error().path + ": " + books.error().message;
      return {};
    }
    return std::move(*books);
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) {
    auto list = foundation::encodeToJson(value, indexCoding());
    if (!list) return std::unexpected(list.error().description());
    return foundation::Json{{"books", std::move(*list)}, {"version", indexVersion}};
  }

  // Saves go through mutate(), which re-reads the file itself.
  static Value merge(const Value&, const Value& ours, const Value&) { return ours; }
};

ReaderLibraryStore::ReaderLibraryStore(std::optional<fs::path> storageDirectory)
    : storageDirectory_(storageDirectory ? std::move(*storageDirectory) : runtime::AppFolders::data() / folderName),
      index(std::make_unique<ledrum::detail::StoreFile<ReaderLibraryIndexTraits>>(storageDirectory_ / indexFileName,
                                                                                  runtime::StoredData::bookshelf)) {
  // Start-up repair: books whose files are gone leave the shelf, titles made
  // from "<UUID>-name" keep the name.
  const auto loaded = index->load();
  std::vector<ReaderBook> kept;
  for (auto book : loaded) {
    std::error_code error;
    if (!fs::exists(storedFileURL(book), error)) continue;
    book.title = normalizedTitle(book.title);
    kept.push_back(std::move(book));
  }
  std::error_code indexError;
  const bool indexLost = index->lastIssue() || !fs::exists(storageDirectory_ / indexFileName, indexError);
  const auto found = indexLost ? booksFoundInFiles(kept) : std::vector<ReaderBook>{};
  books_ = kept;
  books_.insert(books_.end(), found.begin(), found.end());
  std::map<std::string, std::optional<std::string>> fingerprints;
  for (const auto& book : loaded) fingerprints.emplace(book.storedFileName, book.contentFingerprint);
  EarlierBookContent::recoverLeftovers(storageDirectory_ / filesFolderName, validatingPrefix, std::move(fingerprints));
  if (kept == loaded && found.empty()) return;
  // The same repair applied to what is on disk now; a failure is left for the next start.
  (void)mutate([this, found](std::vector<ReaderBook>& books) -> Result<Change> {
    std::vector<ReaderBook> repaired;
    for (auto book : books) {
      std::error_code error;
      if (!fs::exists(storedFileURL(book), error)) continue;
      book.title = normalizedTitle(book.title);
      repaired.push_back(std::move(book));
    }
    for (const auto& book : found) {
      const bool listed = std::ranges::any_of(
          repaired, [&](const ReaderBook& other) { return other.storedFileName == book.storedFileName; });
      if (!listed) repaired.push_back(book);
    }
    if (repaired == books) return Change::none;
    books = std::move(repaired);
    return Change::changed;
  });
}

std::vector<ReaderBook> ReaderLibraryStore::booksFoundInFiles(const std::vector<ReaderBook>& listed) const {
  std::vector<ReaderBook> found;
  std::error_code error;
  for (fs::directory_iterator entry(storageDirectory_ / filesFolderName, error), end; !error && entry != end;
       entry.increment(error)) {
    const auto name = entry->path().filename().string();
    const auto format = readerBookFormat(entry->path());
    const auto id = foundation::UUID::parse(entry->path().stem().string());
    std::error_code typeError;
    if (!format || !id || !entry->is_regular_file(typeError)) continue;
    if (id->uuidString() + "." + std::string(storedExtension(*format)) != name) continue;
    const auto isListed = [&](const ReaderBook& book) { return book.storedFileName == name || book.id == *id; };
    if (std::ranges::any_of(listed, isListed) || std::ranges::any_of(found, isListed)) continue;
    std::string title = *format == ReaderBookFormat::epub ? epubTitle(entry->path()) : std::string();
    found.push_back(ReaderBook::make(*id, std::move(title), name, *format, std::nullopt));
  }
  std::ranges::sort(found, {}, [](const ReaderBook& book) { return book.storedFileName; });
  return found;
}

std::string ReaderLibraryStore::epubTitle(const fs::path& file) {
  const auto archive = reader::EPUBArchive::open(file);
  if (!archive) return {};
  const auto entries = archive->indexEntries();
  if (!entries) return {};
  const auto package = reader::readEPUBPackage(*archive, *entries);
  return package ? std::string(reader::text::trimWhitespace(package->title)) : std::string();
}

ReaderLibraryStore::~ReaderLibraryStore() { lifetime.end(); }

std::optional<ledrum::StoreIssue> ReaderLibraryStore::lastIssue() const { return index->lastIssue(); }

ReaderLibraryStore::Result<std::vector<ReaderBook>> ReaderLibraryStore::currentIndex() {
  auto current = index->current();
  if (!current) return std::unexpected(ReaderLibraryFailure{current.error()});
  return std::move(*current);
}

ReaderLibraryStore::Result<ReaderLibraryStore::Change> ReaderLibraryStore::mutate(const Mutation& change,
                                                                                  WhenUnsaved whenUnsaved) {
  auto current = currentIndex();
  // An index that cannot be read now: a kept change goes on from what this window shows.
  if (!current && whenUnsaved == WhenUnsaved::fail) return std::unexpected(current.error());
  const bool readable = current.has_value();
  if (!readable) runtime::reportStoreNotSaved(runtime::StoredData::bookshelf, runtime::FileError::ioFailure);
  std::vector<ReaderBook> books = readable ? std::move(*current) : books_;
  if (readable)
    for (const auto& earlier : unsaved) (void)earlier(books);
  auto changed = change(books);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == Change::changed || (readable && !unsaved.empty())) {
    auto written = readable ? index->replace(books)
                            : std::expected<void, ledrum::StoreError>(std::unexpected(ledrum::StoreError::ioFailure));
    if (!written && *changed == Change::changed) {
      if (whenUnsaved == WhenUnsaved::fail) return std::unexpected(ReaderLibraryFailure{written.error()});
      // The store has told the person; the change lives on here.
      unsaved.push_back(change);
    } else if (written) {
      unsaved.clear();
    }
  }
  // Also when nothing was written: what other windows saved shows here now.
  publish(std::move(books));
  return *changed;
}

void ReaderLibraryStore::publish(std::vector<ReaderBook> books) {
  if (books == books_) return;
  books_ = std::move(books);
  booksChanged.emit();
}

fs::path ReaderLibraryStore::storedFileURL(const ReaderBook& book, const fs::path& storageDirectory) {
  return storageDirectory / filesFolderName / book.storedFileName;
}

fs::path ReaderLibraryStore::storedFileURL(const ReaderBook& book) const {
  return storedFileURL(book, storageDirectory_);
}

fs::path ReaderLibraryStore::coverImageURL(const ReaderBook& book) const {
  return coverImageURL(book.id, storageDirectory_);
}

fs::path ReaderLibraryStore::coverImageURL(const foundation::UUID& id, const fs::path& storageDirectory) {
  return storageDirectory / coversFolderName / id.uuidString();
}

ReaderLibraryStore::Result<fs::path> ReaderLibraryStore::fileURL(const ReaderBook& book) const {
  auto path = storedFileURL(book);
  std::error_code error;
  if (!fs::exists(path, error)) return std::unexpected(failure(ReaderLibraryError::missingFile));
  return path;
}

std::string ReaderLibraryStore::normalizedTitle(std::string_view title) {
  if (reader::text::graphemeCount(title, uuidTextLength + 2) < uuidTextLength + 2) return std::string(title);
  if (title.size() < uuidTextLength + 1 || !foundation::UUID::parse(title.substr(0, uuidTextLength)) ||
      title[uuidTextLength] != '-')
    return std::string(title);
  const auto rest = reader::text::trimWhitespace(title.substr(uuidTextLength + 1));
  return rest.empty() ? std::string(title) : std::string(rest);
}

std::string ReaderLibraryStore::title(std::string_view fromFileName) {
  const fs::path name(fromFileName);
  return normalizedTitle(reader::text::trimWhitespace(name.filename().stem().string()));
}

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
    if (it == books.begin()) {
      front = *it;
      return Change::none;
    }
    std::rotate(books.begin(), it, it + 1);
    front = books.front();
    return Change::changed;
  });
  if (!moved) return std::unexpected(moved.error());
  return *front;
}

// --- Positions and reader windows -------------------------------------------

ReaderLibraryStore::Result<ReaderBook> ReaderLibraryStore::markWindowOpened(foundation::UUID id) {
  // Kept changes run again later: they hold their values, no references.
  auto opened = mutate(
      [id](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
        const auto now = wholeMillisecondsNow();
        if (!it->windowOpenedAt) it->windowOpenedAt = now;
        it->windowLastAccessedAt = now;
        return Change::changed;
      },
      WhenUnsaved::keep);
  if (!opened) return std::unexpected(opened.error());
  const auto updated = std::ranges::find(books_, id, &ReaderBook::id);
  if (updated == books_.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
  return *updated;
}

ReaderLibraryStore::Result<void> ReaderLibraryStore::markWindowClosed(const foundation::UUID& id) {
  auto closed = mutate(
      [id](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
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

namespace {

foundation::Date activityDate(const ReaderBook& book) {
  if (book.windowLastAccessedAt) return *book.windowLastAccessedAt;
  if (book.windowOpenedAt) return *book.windowOpenedAt;
  return book.addedAt;
}

} // namespace

bool ReaderLibraryStore::isMoreRecentlyActive(const ReaderBook& book, const ReaderBook& other) {
  return activityDate(book) > activityDate(other);
}

std::vector<ReaderBook> ReaderLibraryStore::booksWithOpenWindows() const {
  std::vector<ReaderBook> open;
  for (const auto& book : books_)
    if (book.windowOpenedAt) open.push_back(book);
  std::ranges::stable_sort(open, isMoreRecentlyActive);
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
  return std::unexpected(failure(ReaderLibraryError::missingFile));
}

std::optional<reader::ReaderReadingProgress> ReaderLibraryStore::readingProgress(const foundation::UUID& id) const {
  const auto it = std::ranges::find(books_, id, &ReaderBook::id);
  if (it == books_.end()) return std::nullopt;
  return it->readingProgress;
}

ReaderLibraryStore::Result<void>
ReaderLibraryStore::updateReadingProgress(const reader::ReaderReadingProgress& progress, const foundation::UUID& id) {
  const std::int64_t chunk = std::min(progress.totalChunks - 1, std::max<std::int64_t>(progress.chunkIndex, 0));
  auto saved = mutate(
      [id, progress, chunk](std::vector<ReaderBook>& books) -> Result<Change> {
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        if (it == books.end() || progress.totalChunks < 1)
          return std::unexpected(failure(ReaderLibraryError::missingFile));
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

void ReaderLibraryStore::completeLater(Completion<ReaderBook> completion, Result<ReaderBook> result) {
  runtime::runInBackground([] { return 0; }, lifetime.guard([completion = std::move(completion),
                                                             result = std::move(result)](int) { completion(result); }));
}
