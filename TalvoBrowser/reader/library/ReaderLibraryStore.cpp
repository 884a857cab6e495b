#include "reader/library/ReaderLibraryStore.h"

#include <glib.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "language/AppLanguage.h"
#include "ledrum/ListMerge.h"
#include "ledrum/StoreFile.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"
#include "reader/text/Unicode.h"
#include "runtime/AppFolders.h"
#include "runtime/BackgroundWork.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t indexVersion = 1;
constexpr std::size_t fingerprintReadBytes = 1'048'576;
constexpr std::size_t uuidTextLength = 36;
constexpr std::string_view validatingPrefix = ".validating-";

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

  static Value merge(const Value& base, const Value& ours, const Value& theirs) {
    return ledrum::detail::mergeByIdentity(base, ours, theirs, [](const ReaderBook& book) { return book.id; });
  }
};

ReaderLibraryStore::ReaderLibraryStore(std::optional<fs::path> storageDirectory)
    : storageDirectory_(storageDirectory ? std::move(*storageDirectory) : runtime::AppFolders::data() / folderName),
      index(std::make_unique<ledrum::detail::StoreFile<ReaderLibraryIndexTraits>>(storageDirectory_ / indexFileName)) {
  const auto loaded = index->load();
  std::vector<ReaderBook> kept;
  for (auto book : loaded) {
    std::error_code error;
    if (!fs::exists(storedFileURL(book), error)) continue;
    book.title = normalizedTitle(book.title);
    kept.push_back(std::move(book));
  }
  const bool changed = kept != loaded;
  books_ = std::move(kept);
  if (changed) (void)index->save(books_);
}

ReaderLibraryStore::~ReaderLibraryStore() { lifetime.end(); }

fs::path ReaderLibraryStore::storedFileURL(const ReaderBook& book) const {
  return storageDirectory_ / filesFolderName / book.storedFileName;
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

ReaderLibraryStore::Result<void> ReaderLibraryStore::save(std::vector<ReaderBook> books) {
  if (auto saved = index->save(books); !saved) return std::unexpected(ReaderLibraryFailure{saved.error()});
  books_ = std::move(books);
  booksChanged.emit();
  return {};
}

std::optional<ReaderBook> ReaderLibraryStore::existingBook(ReaderBookFormat format,
                                                           const std::string& contentFingerprint) const {
  for (const auto& book : books_)
    if (book.format == format && book.contentFingerprint == contentFingerprint) return book;
  return std::nullopt;
}

ReaderLibraryStore::Result<ReaderBook> ReaderLibraryStore::moveToFront(const ReaderBook& book) {
  const auto it = std::ranges::find(books_, book.id, &ReaderBook::id);
  if (it == books_.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
  if (it == books_.begin()) return *it;
  auto books = books_;
  auto moved = books.begin() + (it - books_.begin());
  std::rotate(books.begin(), moved, moved + 1);
  const ReaderBook front = books.front();
  if (auto saved = save(std::move(books)); !saved) return std::unexpected(saved.error());
  return front;
}

std::string ReaderLibraryStore::contentFingerprintOfData(std::string_view data) {
  gchar* digest =
      g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string text(digest);
  g_free(digest);
  return text;
}

ReaderLibraryStore::Result<std::string> ReaderLibraryStore::contentFingerprint(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::unexpected(ReaderLibraryFailure{runtime::FileError::notFound});
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  std::string block(fingerprintReadBytes, '\0');
  while (stream) {
    stream.read(block.data(), static_cast<std::streamsize>(block.size()));
    const auto read = stream.gcount();
    if (read <= 0) break;
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(block.data()), static_cast<gssize>(read));
  }
  const bool failed = stream.bad();
  std::string text = g_checksum_get_string(checksum);
  g_checksum_free(checksum);
  if (failed) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  return text;
}

ReaderLibraryStore::Result<std::string> ReaderLibraryStore::validatedEPUBTitle(const fs::path& file,
                                                                               std::string_view fallbackTitle) {
  std::error_code error;
  const auto size = fs::file_size(file, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::notFound});
  if (size > maximumEPUBFileBytes)
    return std::unexpected(ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::fileTooLarge}});
  // A book is one the reader can open: the whole load, chapters and images included.
  auto document = reader::EPUBDocumentLoader::loadDocument(file, fallbackTitle);
  if (!document) {
    if (const auto* documentError = std::get_if<reader::ReaderDocumentError>(&document.error().reason))
      return std::unexpected(ReaderLibraryFailure{TalvoEPUBWriteFailure::of(*documentError)});
    const auto& archive = std::get<reader::EPUBArchiveError>(document.error().reason);
    return std::unexpected(
        ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::archiveError, archive.zipError}});
  }
  return std::move(document->title);
}

void ReaderLibraryStore::importBook(const fs::path& file, std::optional<std::string> fileName,
                                    Completion<ReaderBook> completion) {
  const auto format = readerBookFormat(file);
  std::error_code error;
  if (!format || *format != ReaderBookFormat::epub || !fs::is_regular_file(file, error)) {
    runtime::runInBackground([] { return 0; }, lifetime.guard([completion = std::move(completion)](int) {
      completion(std::unexpected(failure(ReaderLibraryError::unsupportedFormat)));
    }));
    return;
  }
  runtime::runInBackground(
      [file] { return contentFingerprint(file); },
      lifetime.guard([this, format = *format, file, fileName = std::move(fileName),
                      completion = std::move(completion)](Result<std::string> fingerprint) mutable {
        if (!fingerprint) {
          completion(std::unexpected(fingerprint.error()));
          return;
        }
        finishImport(format, std::move(*fingerprint), file, std::move(fileName), std::move(completion));
      }));
}

void ReaderLibraryStore::finishImport(ReaderBookFormat format, std::string fingerprint, const fs::path& file,
                                      std::optional<std::string> fileName, Completion<ReaderBook> completion) {
  if (auto existing = existingBook(format, fingerprint)) {
    completion(moveToFront(*existing));
    return;
  }
  struct Copied {
    ReaderBook book;
    fs::path storedFile;
  };
  const fs::path files = storageDirectory_ / filesFolderName;
  runtime::runInBackground(
      [file, files, format, fingerprint, fileName]() -> Result<Copied> {
        std::error_code error;
        fs::create_directories(files, error);
        if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
        const auto id = foundation::UUID::random();
        const std::string storedName = id.uuidString() + "." + std::string(storedExtension(format));
        const fs::path target = files / storedName;
        fs::copy_file(file, target, error);
        if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
        auto bookTitle = validatedEPUBTitle(target, ReaderLibraryStore::title(target.filename().string()));
        if (!bookTitle) {
          fs::remove(target, error);
          return std::unexpected(bookTitle.error());
        }
        (void)fileName; // an EPUB's title comes from the book itself
        return Copied{ReaderBook::make(id, std::move(*bookTitle), storedName, format, fingerprint), target};
      },
      lifetime.guard([this, format, fingerprint, completion = std::move(completion)](Result<Copied> copied) {
        if (!copied) {
          completion(std::unexpected(copied.error()));
          return;
        }
        std::error_code error;
        if (auto existing = existingBook(format, fingerprint)) {
          // Another import of the same content finished first.
          fs::remove(copied->storedFile, error);
          completion(moveToFront(*existing));
          return;
        }
        auto books = books_;
        books.insert(books.begin(), copied->book);
        if (auto saved = save(std::move(books)); !saved) {
          fs::remove(copied->storedFile, error);
          completion(std::unexpected(saved.error()));
          return;
        }
        completion(copied->book);
      }));
}

void ReaderLibraryStore::updateStoredBook(const ReaderBook& book, std::string data, Completion<ReaderBook> completion) {
  const bool onShelf = std::ranges::find(books_, book.id, &ReaderBook::id) != books_.end();
  if (book.format != ReaderBookFormat::epub || !onShelf) {
    runtime::runInBackground([] { return 0; }, lifetime.guard([completion = std::move(completion)](int) {
      completion(std::unexpected(failure(ReaderLibraryError::missingFile)));
    }));
    return;
  }
  struct Replaced {
    std::string title;
    std::string fingerprint;
    std::shared_ptr<const std::string> backup;
  };
  const fs::path target = storedFileURL(book);
  runtime::runInBackground(
      [target, data = std::move(data)]() -> Result<Replaced> {
        auto backup = runtime::readWholeFile(target);
        if (!backup) return std::unexpected(ReaderLibraryFailure{backup.error()});
        const fs::path copy =
            target.parent_path() / (std::string(validatingPrefix) + foundation::UUID::random().uuidString() + ".epub");
        if (auto written = runtime::writeFileAtomically(copy, data); !written)
          return std::unexpected(ReaderLibraryFailure{written.error()});
        auto bookTitle = validatedEPUBTitle(copy, ReaderLibraryStore::title(copy.filename().string()));
        std::error_code error;
        fs::remove(copy, error);
        if (!bookTitle) return std::unexpected(bookTitle.error());
        const std::string fingerprint = contentFingerprintOfData(data);
        if (auto written = runtime::writeFileAtomically(target, data); !written) {
          (void)runtime::writeFileAtomically(target, *backup);
          return std::unexpected(ReaderLibraryFailure{written.error()});
        }
        return Replaced{std::move(*bookTitle), fingerprint, std::make_shared<const std::string>(std::move(*backup))};
      },
      lifetime.guard([this, id = book.id, target, completion = std::move(completion)](Result<Replaced> replaced) {
        if (!replaced) {
          completion(std::unexpected(replaced.error()));
          return;
        }
        auto books = books_;
        const auto it = std::ranges::find(books, id, &ReaderBook::id);
        if (it == books.end()) {
          completion(std::unexpected(failure(ReaderLibraryError::missingFile)));
          return;
        }
        it->title = replaced->title.empty() ? AppLanguage::localized("reader.untitledBook") : replaced->title;
        it->contentFingerprint = replaced->fingerprint;
        it->windowLastAccessedAt = foundation::Date::now();
        const ReaderBook updated = *it;
        if (auto saved = save(std::move(books)); !saved) {
          // The index still describes the old file: put it back.
          runtime::runInBackground(
              [target, backup = replaced->backup] { (void)runtime::writeFileAtomically(target, *backup); }, [] {});
          completion(std::unexpected(saved.error()));
          return;
        }
        completion(updated);
      }));
}

ReaderLibraryStore::Result<ReaderBook> ReaderLibraryStore::markWindowOpened(const foundation::UUID& id) {
  auto books = books_;
  const auto it = std::ranges::find(books, id, &ReaderBook::id);
  if (it == books.end()) return std::unexpected(failure(ReaderLibraryError::missingFile));
  const auto now = foundation::Date::now();
  if (!it->windowOpenedAt) it->windowOpenedAt = now;
  it->windowLastAccessedAt = now;
  const ReaderBook updated = *it;
  if (auto saved = save(std::move(books)); !saved) return std::unexpected(saved.error());
  return updated;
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
