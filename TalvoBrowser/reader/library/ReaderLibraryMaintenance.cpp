// Renaming, removal with staged files, replacing an EPUB's content, and the
// share copies handed to the share sheet.
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "reader/formats/epub/EPUBArchive.h"
#include "reader/library/EarlierBookContent.h"
#include "reader/library/ReaderLibraryStore.h"
#include "reader/text/Unicode.h"
#include "runtime/BackgroundWork.h"
#include "runtime/FileStorage.h"

namespace fs = std::filesystem;

namespace {

ReaderLibraryFailure failure(ReaderLibraryError error) { return {error}; }

// The modification time of the distant past, in milliseconds since 1970.
constexpr std::int64_t distantPastMilliseconds = -62'135'596'800'000;

} // namespace

// The title is trimmed before the empty test, so a title of blanks alone is refused without
// touching the index. The change captures locals by reference and therefore must run only within
// this call; passing WhenUnsaved::keep would let it run again after they are gone.
ReaderLibraryStore::Result<void> ReaderLibraryStore::renameBook(const foundation::UUID& id, std::string_view newTitle) {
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

// Renames each book's file out of the way instead of deleting it, so removeBooks can still undo
// the step if the index cannot be saved. Each returned pair holds the stored path first and the
// staging path second.
ReaderLibraryStore::Result<std::vector<ReaderLibraryStore::StagedFile>>
ReaderLibraryStore::stageFilesForRemoval(const std::vector<ReaderBook>& targets) const {
  std::vector<StagedFile> staged;
  for (const auto& book : targets) {
    const fs::path stored = storedFileURL(book);
    std::error_code error;
    // A book whose file is already gone can still leave the shelf, so it is passed over rather
    // than failing the removal.
    if (!fs::exists(stored, error)) continue;
    // The random UUID keeps two stagings of the same book from taking the same name.
    const fs::path staging = storageDirectory_ / (std::string(deletingPrefix) +
                                                  foundation::UUID::random().uuidString() + "-" + book.id.uuidString());
    fs::rename(stored, staging, error);
    if (error) {
      // All or nothing: when one rename fails, the files staged before it go back and the caller
      // sees no half-staged set.
      restoreStagedFiles(staged);
      return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
    }
    staged.emplace_back(stored, staging);
  }
  return staged;
}

// Undoes the renames last to first. One that fails does not stop the others, and nothing is
// reported, since the caller already returns the failure that led here.
void ReaderLibraryStore::restoreStagedFiles(const std::vector<StagedFile>& staged) {
  for (auto it = staged.rbegin(); it != staged.rend(); ++it) {
    std::error_code error;
    fs::rename(it->second, it->first, error);
  }
}

// The order carries the undo: stage the files, save the index without the books, and only then
// delete. Up to the save, a failure puts the files back under the names the index still lists.
ReaderLibraryStore::Result<void> ReaderLibraryStore::removeBooks(const std::vector<ReaderBook>& books) {
  std::set<foundation::UUID> ids;
  for (const auto& book : books) ids.insert(book.id);
  if (ids.empty()) return {};
  // What is on disk now decides which books are still there to remove.
  auto current = currentIndex();
  if (!current) return std::unexpected(current.error());
  std::vector<ReaderBook> targets;
  for (const auto& book : *current)
    if (ids.contains(book.id)) targets.push_back(book);
  // Every requested book is already gone from disk, which counts as success; publishing the fresh
  // list takes them off this window's shelf as well.
  if (targets.empty()) {
    publish(std::move(*current));
    return {};
  }
  auto staged = stageFilesForRemoval(targets);
  if (!staged) return std::unexpected(staged.error());
  auto removed = mutate([&](std::vector<ReaderBook>& list) -> Result<Change> {
    std::erase_if(list, [&](const ReaderBook& book) { return ids.contains(book.id); });
    return Change::changed;
  });
  if (!removed) {
    restoreStagedFiles(*staged);
    return std::unexpected(removed.error());
  }
  // The index no longer lists the books, so the removal stands even if a staged file cannot be
  // deleted.
  for (const auto& [stored, staging] : *staged) {
    std::error_code error;
    fs::remove(staging, error);
  }
  // Covers and share copies go last, so a removal that failed earlier leaves the book complete.
  for (const auto& book : targets) {
    std::error_code error;
    fs::remove_all(shareCacheDirectory(book), error);
    fs::remove(coverImageURL(book), error);
  }
  return {};
}

void ReaderLibraryStore::updateStoredBook(const ReaderBook& book, std::string data, Completion<ReaderBook> completion) {
  updateStoredBook(
      book,
      [data = std::move(data)](const fs::path&, const fs::path& staged) -> Result<std::string> {
        if (auto written = runtime::writeFileAtomically(staged, data); !written)
          return std::unexpected(ReaderLibraryFailure{written.error()});
        return validatedEPUBTitle(staged, ReaderLibraryStore::title(staged.filename().string()));
      },
      std::move(completion));
}

// Builds the new content in a staged file, checks it, and renames it over the book, all in
// background work; the callback then records title and fingerprint in the index. The `write`
// callable gets the current file and the staged path, and returns the title.
void ReaderLibraryStore::updateStoredBook(const ReaderBook& book, StagedWrite write,
                                          Completion<ReaderBook> completion) {
  // A quick test against this window's list; the mutation below looks the book up again on disk,
  // since it may go while the file is being written.
  const bool onShelf = std::ranges::find(books_, book.id, &ReaderBook::id) != books_.end();
  if (book.format != ReaderBookFormat::epub || !onShelf) {
    completeLater(std::move(completion), std::unexpected(failure(ReaderLibraryError::missingFile)));
    return;
  }
  struct Replaced {
    std::string title;
    std::string fingerprint;
    EarlierBookContent earlier;
  };
  const fs::path target = storedFileURL(book);
  runtime::runInBackground(
      [target, write = std::move(write)]() -> Result<Replaced> {
        // The staged file sits in the target's own folder, so the rename further down stays on one
        // file system and swaps the content in a single step.
        const fs::path staged =
            target.parent_path() / (std::string(validatingPrefix) + foundation::UUID::random().uuidString() + ".epub");
        std::error_code error;
        // Drops the staged file and passes the reason on; used for the failures between the write
        // and the rename.
        const auto discard = [&](ReaderLibraryFailure why) -> Result<Replaced> {
          fs::remove(staged, error);
          return std::unexpected(why);
        };
        if (!fs::exists(target, error)) return std::unexpected(failure(ReaderLibraryError::missingFile));
        auto bookTitle = write(target, staged);
        if (!bookTitle) return discard(bookTitle.error());
        // The new file opens as an archive whose entries the reader can list.
        auto archive = reader::EPUBArchive::open(staged);
        if (archive) {
          // A listing error is folded into `archive`, so the branch below translates both kinds of
          // failure in one place.
          if (auto entries = archive->indexEntries(); !entries) archive = std::unexpected(entries.error());
        }
        if (!archive) {
          if (const auto* documentError = std::get_if<reader::ReaderDocumentError>(&archive.error().reason))
            return discard(ReaderLibraryFailure{TalvoEPUBWriteFailure::of(*documentError)});
          const auto& zip = std::get<reader::EPUBArchiveError>(archive.error().reason);
          return discard(
              ReaderLibraryFailure{TalvoEPUBWriteFailure{TalvoEPUBWriteFailure::Kind::archiveError, zip.zipError}});
        }
        // Hashed before the rename, which moves the file without changing its bytes, so the value
        // also holds for the target.
        auto fingerprint = contentFingerprint(staged);
        if (!fingerprint) return discard(fingerprint.error());
        // From here on the earlier content goes back over the book unless the index records the new one.
        auto earlier = EarlierBookContent::keep(target, validatingPrefix);
        if (!earlier) return discard(ReaderLibraryFailure{runtime::FileError::ioFailure});
        fs::rename(staged, target, error);
        if (error) return discard(ReaderLibraryFailure{runtime::FileError::ioFailure});
        // The new content is on the disk before the index records its fingerprint.
        if (auto flushed = flushToDisk(target); !flushed) return std::unexpected(flushed.error());
        // `earlier` travels with the result: as long as it is not released, dropping the result
        // puts the old content back.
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
          it->title = replaced->title.empty() ? AppLanguage::localized("reader.untitledBook") : replaced->title;
          it->contentFingerprint = replaced->fingerprint;
          it->windowLastAccessedAt = wholeMillisecondsNow();
          // Copied inside the change, because the list itself is moved away once mutate publishes
          // it.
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
        completion(*updated);
      }));
}

// --- Share copies -------------------------------------------------------------

fs::path ReaderLibraryStore::shareCacheDirectory(const ReaderBook& book) const {
  return storageDirectory_ / shareCacheFolderName / book.id.uuidString();
}

// Names the content, so changed bytes get a new folder. Without a fingerprint, size and
// modification time stand in: 1000 bytes modified at 5.25 s give "legacy-1000-5250". If stat
// fails, the defaults give "legacy-0--62135596800000".
std::string ReaderLibraryStore::shareCacheKey(const ReaderBook& book, const fs::path& file) {
  if (book.contentFingerprint && !book.contentFingerprint->empty()) return *book.contentFingerprint;
  std::int64_t size = 0;
  std::int64_t modified = distantPastMilliseconds;
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    size = static_cast<std::int64_t>(info.st_size);
    modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  }
  return "legacy-" + std::to_string(size) + "-" + std::to_string(modified);
}

namespace {

// Format characters, such as the zero-width joiner and direction marks, count as well as line
// breaks and tabs: they are invisible in a file name.
bool isControl(char32_t c) {
  const auto type = g_unichar_type(static_cast<gunichar>(c));
  return type == G_UNICODE_CONTROL || type == G_UNICODE_FORMAT;
}

// The longest prefix of whole graphemes that fits in `limit` bytes.
std::string_view graphemePrefix(std::string_view text, std::size_t limit) {
  // With a limit of 4, "aé€" has ends at 1, 3 and 6 bytes, so the result is "aé". The `next <=
  // end` test ends the loop should no progress be made.
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t next = reader::text::advanceGraphemes(text, end, 1);
    if (next <= end || next > limit) break;
    end = next;
  }
  return text.substr(0, end);
}

} // namespace

// Turns a title into a file name. An extension the title already carries is kept in its own
// spelling and not doubled: with ".epub" as the stored extension, "Notes.EPUB" stays "Notes.EPUB".
std::string ReaderLibraryStore::shareFileName(const ReaderBook& book) {
  const std::string extension = "." + std::string(storedExtension(book.format));
  const std::string_view trimmed = reader::text::trimWhitespace(book.title);
  std::string_view base = trimmed;
  std::string suffix = extension;
  // The size test comes first because the subtraction would wrap around for a title shorter than
  // the extension.
  if (trimmed.size() >= extension.size() &&
      foundation::asciiLowercased(trimmed.substr(trimmed.size() - extension.size())) == extension) {
    base = trimmed.substr(0, trimmed.size() - extension.size());
    suffix = std::string(trimmed.substr(trimmed.size() - extension.size()));
  }
  std::string cleaned;
  for (std::size_t i = 0; i < base.size();) {
    const char32_t c = reader::text::nextCodePoint(base, i);
    // A slash would split the name into folders; the full-width form looks alike and is an
    // ordinary character.
    if (c == U'/')
      reader::text::appendCodePoint(cleaned, U'\uFF0F');
    else if (isControl(c))
      cleaned += ' ';
    else
      reader::text::appendCodePoint(cleaned, c);
  }
  // Trimmed a second time, since control characters at the ends have just become spaces.
  std::string name(reader::text::trimWhitespace(cleaned));
  if (name.empty() || name == "." || name == "..") name = AppLanguage::localized("reader.untitledBook");
  // Counted in bytes, not characters: with a maximum of 200 and a 5-byte suffix, 195 remain for
  // the name. The comparison keeps the unsigned subtraction from wrapping.
  const std::size_t limit = std::max<std::size_t>(
      1, maximumShareFileNameBytes > suffix.size() ? maximumShareFileNameBytes - suffix.size() : 0);
  if (name.size() > limit) name = std::string(graphemePrefix(name, limit));
  return name + suffix;
}

// The path depends on content key and title, so a changed book or a new title gets its own file,
// while sharing the same book again returns the existing one.
ReaderLibraryStore::Result<fs::path> ReaderLibraryStore::shareURL(const ReaderBook& book) const {
  auto source = fileURL(book);
  if (!source) return std::unexpected(source.error());
  const fs::path folder = shareCacheDirectory(book) / shareCacheKey(book, *source);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  const fs::path target = folder / shareFileName(book);
  if (fs::exists(target, error)) return target;
  // A link costs no space. A later replacement renames a new file over the book, so this name goes
  // on showing the content it was made from. Where linking is refused, the bytes are copied.
  fs::create_hard_link(*source, target, error);
  if (!error) return target;
  error.clear();
  fs::copy_file(*source, target, error);
  if (error) return std::unexpected(ReaderLibraryFailure{runtime::FileError::ioFailure});
  return target;
}
