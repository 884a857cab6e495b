/*
 * Keeps the list of downloads in a JSON file and manages the files on disk that the list's records
 * point to. A download first claims a ".part" file under a free name, the engine writes through a
 * work file beside it, and completePartialFile() links the finished file to its final name. Hidden
 * second names carrying the download's id hold its bytes in between, and takeKeptBytes() moves the
 * largest of them back under the ".part" name. Names read from a record go through localPath()
 * before they reach the file system. Free names are settled by the file system itself, through
 * exclusive creation or a hard link, so several windows or programs can share the folder.
 */
#include "ledrum/BrowserDownloadStore.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "foundation/UUID.h"
#include "foundation/Utf8.h"
#include "ledrum/ListMerge.h"
#include "ledrum/StoreFile.h"
#include "runtime/AppFolders.h"
#include "runtime/GLibOwnership.h"

namespace ledrum {
namespace fs = std::filesystem;

namespace detail {

// What detail::StoreFile needs to know about the download list: its empty value, its JSON form and
// how to merge two changed lists. encode() and decode() must agree on the "downloads" key, or a
// saved list would not be found again.
struct DownloadListTraits {
  using Value = std::vector<ostrel::BrowserDownloadRecord>;

  static Value empty() { return {}; }

  static Value decode(const foundation::Json& document, std::string& problem) {
    return decodeList<ostrel::BrowserDownloadRecord>(document, "downloads", problem);
  }

  static std::expected<foundation::Json, std::string> encode(const Value& value) {
    auto list = foundation::encodeToJson(value, codingOptions());
    if (!list) return std::unexpected(list.error().description());
    return foundation::Json{{"downloads", std::move(*list)}};
  }

  static Value merge(const Value& base, const Value& ours, const Value& theirs) {
    // Records are matched by id, not by file name, since a download's name can change while it is
    // in the list.
    return mergeByIdentity(base, ours, theirs, [](const ostrel::BrowserDownloadRecord& record) { return record.id; });
  }
};

} // namespace detail

namespace {

// 255 bytes less 5 for ".part", 11 for ".wkdownload" and 1 for "~" leaves 238. Adding a longer
// suffix anywhere means lowering this through the header's constant.
constexpr std::size_t maxNameBytes = BrowserDownloadStore::maximumNameBytes;
// Names tried before giving up on a crowded folder.
constexpr int maxNumberedNames = 9999;
// The engine writes a running download beside its destination under this suffix.
fs::path engineWorkFileOf(const fs::path& destination) {
  // The suffix is appended to the text, not put in place of the extension: "a.pdf.part" becomes
  // "a.pdf.part.wkdownload".
  return destination.string() + BrowserDownloadStore::engineWorkSuffix;
}

// Keeps the extension when a long name has to be shortened.
std::string limitName(const std::string& name) {
  if (name.size() <= maxNameBytes) return name;
  const auto dot = name.rfind('.');
  // An extension counts with its dot and may have 16 bytes at most, so the subtraction below
  // cannot go under zero. A 300-byte name ending in ".pdf" keeps at most 234 bytes of its stem
  // plus those 4, 238 together. A leading dot does not start an extension.
  if (dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
    const std::string extension = name.substr(dot);
    return foundation::utf8Prefix(name.substr(0, dot), maxNameBytes - extension.size()) + extension;
  }
  return foundation::utf8Prefix(name, maxNameBytes);
}

} // namespace

// Cleans the name in a fixed order: repair the encoding, take the last segment, drop control
// characters, trim, shorten, trim again. The result can be passed through again unchanged, which
// callers such as importFile() rely on when claimDestination() cleans the name a second time.
std::string BrowserDownloadStore::safeFileName(std::string_view suggested) {
  std::string text(suggested);
  // Invalid UTF-8 from a server becomes replacement characters.
  text = runtime::GLibText(g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()))).str();
  // Only the last path segment counts, whichever separator the server used.
  if (const auto slash = text.find_last_of("/\\"); slash != std::string::npos) text = text.substr(slash + 1);
  std::string name;
  for (const char c : text) {
    // Without the cast, a signed char would make the bytes of non-ASCII characters negative, and
    // the test below would drop them as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) continue;
    name.push_back(c);
  }
  // No hidden files, no "." or "..", no surrounding blanks; cutting a long name may end it in one again.
  const auto first = name.find_first_not_of(". ");
  // ".bashrc" becomes "bashrc", while "..." or a suggestion ending in a slash leaves nothing here
  // and ends up as "download".
  name = first == std::string::npos ? std::string() : name.substr(first);
  const auto trimEnd = [](std::string& text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  };
  trimEnd(name);
  name = limitName(name);
  trimEnd(name);
  if (name.empty()) name = "download";
  return name;
}

std::string BrowserDownloadStore::numberedFileName(const std::string& name, int number) {
  // The extension is what follows the last dot, with ".tar" before it kept too.
  std::size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  // For "backup.tar.gz" the last dot is at 10 and ".tar." is found at 6; 6 + 4 is 10, so the
  // extension starts at 6 and number 2 gives "backup (2).tar.gz". The sum makes sure that ".tar"
  // stands directly before the last extension.
  if (const auto tar = name.rfind(".tar.", dot == name.size() ? std::string::npos : dot);
      tar != std::string::npos && tar > 0 && tar + 4 == dot) {
    dot = tar;
  }
  std::string extension = name.substr(dot);
  if (extension.size() > 16) extension.clear(); // not an extension, just a long name with a dot
  const std::string stem = extension.empty() ? name : name.substr(0, dot);
  const std::string suffix = " (" + std::to_string(number) + ")" + extension;
  // The suffix is kept whole and the stem pays for it: " (12).pdf" takes 9 bytes, leaving at most
  // 229 of the 238 for the stem.
  std::string numbered = foundation::utf8Prefix(stem, maxNameBytes - suffix.size()) + suffix;
  // A name at the limit that ends in the same number already ("a (1)") would
  // come back unchanged once cut: cut one character more.
  if (numbered == name) numbered = foundation::utf8Prefix(stem, name.size() - suffix.size() - 1) + suffix;
  return numbered;
}

// Without a location the list goes to the application's data folder and the files to the user's
// downloads folder; with one, both are under it and filesFolder() equals legacyFilesFolder(). The
// member folder has to stay declared before file, whose initializer reads it.
BrowserDownloadStore::BrowserDownloadStore(std::optional<fs::path> location)
    : folder(location.value_or(runtime::AppFolders::data() / folderName)),
      files(location ? *location / filesFolderName : runtime::AppFolders::downloads()),
      file(std::make_shared<detail::StoreFile<detail::DownloadListTraits>>(folder / fileName,
                                                                           runtime::StoredData::downloads)) {}

std::vector<ostrel::BrowserDownloadRecord> BrowserDownloadStore::load() const {
  // Folders made for downloads that were then declined stay empty; tidy old
  // ones (a fresh one may belong to a question another window is asking).
  std::error_code ec;
  const auto dayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
  // A missing folder sets ec and skips the loop. Errors on a single entry go to a separate code so
  // that they do not end the walk.
  for (fs::directory_iterator it(legacyFilesFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_directory(ignored) && fs::is_empty(it->path(), ignored) &&
        fs::last_write_time(it->path(), ignored) < dayAgo) {
      // Removes a directory only while it is empty, so a file that arrives after the check above
      // keeps its folder.
      fs::remove(it->path(), ignored);
    }
  }
  return file->load();
}

std::expected<void, StoreError>
BrowserDownloadStore::save(const std::vector<ostrel::BrowserDownloadRecord>& records) const {
  return file->save(records);
}

fs::path BrowserDownloadStore::filePath() const { return file->path(); }
fs::path BrowserDownloadStore::legacyFilesFolder() const { return folder / filesFolderName; }
std::optional<StoreIssue> BrowserDownloadStore::lastIssue() const { return file->lastIssue(); }

// Turns a record's stored name into a path without checking that anything exists there. "a.pdf"
// maps into the files folder, "<id>/a.pdf" into the older layout, and "../a.pdf", "a/b.pdf" or a
// name with a trailing slash give none. A result also proves that localFileName is set, which
// callers use before dereferencing it.
std::optional<fs::path> BrowserDownloadStore::localPath(const std::optional<std::string>& localFileName) const {
  if (!localFileName || localFileName->empty()) return std::nullopt;
  // A stored name comes from a file that may have been edited: it must stay
  // inside the files folder (one name) or an earlier version's folder of one
  // download (its id, then one name).
  const fs::path relative(*localFileName);
  // Joining a folder with an absolute path would drop the folder and yield the absolute path
  // alone.
  if (relative.is_absolute()) return std::nullopt;
  std::vector<std::string> parts;
  for (const auto& part : relative) {
    if (part.empty() || part == ".." || part == ".") return std::nullopt;
    parts.push_back(part.string());
  }
  if (parts.size() == 1) return files / parts[0];
  if (parts.size() == 2 && foundation::UUID::parse(parts[0])) return legacyFilesFolder() / parts[0] / parts[1];
  return std::nullopt;
}

// This is a first look, not a claim: the name may be taken right after it returns. Callers
// therefore still create or link the name in a way that fails when it exists.
bool BrowserDownloadStore::isTaken(const std::string& name) const {
  std::error_code ec;
  // A dangling link still holds its name; a running download holds its work file's name too.
  return fs::exists(fs::symlink_status(files / name, ec)) ||
         fs::exists(fs::symlink_status(engineWorkFileOf(files / name), ec));
}

std::expected<void, StoreError> BrowserDownloadStore::makeFilesFolder() const {
  std::error_code ec;
  fs::create_directories(files, ec);
  if (ec || !fs::is_directory(files, ec)) return std::unexpected(StoreError::ioFailure);
  return {};
}

std::expected<BrowserDownloadDestination, StoreError>
BrowserDownloadStore::claimDestination(std::string_view suggestedFileName) const {
  if (auto made = makeFilesFolder(); !made) return std::unexpected(made.error());
  const std::string name = safeFileName(suggestedFileName);
  // Number 0 stands for the plain name, so "a.pdf" is tried first, then "a (1).pdf" up to "a
  // (9999).pdf".
  for (int number = 0; number <= maxNumberedNames; ++number) {
    const std::string candidate = number == 0 ? name : numberedFileName(name, number);
    if (isTaken(candidate)) continue;
    const fs::path target = files / candidate;
    // Created only when absent: another window or program may have just taken it.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      // Losing the race for one name moves on to the next number. Other errors, such as a folder
      // without write permission, would repeat for every number, so they end the search.
      if (errno == EEXIST) continue;
      return std::unexpected(StoreError::ioFailure);
    }
    ::close(fd);
    // The empty file stays behind as the claim. Whoever fills it must accept an existing file, as
    // importFile() does with overwrite_existing.
    return BrowserDownloadDestination{candidate, candidate, foundation::URL::fileURL(target.string())};
  }
  return std::unexpected(StoreError::ioFailure);
}

std::expected<BrowserDownloadDestination, StoreError>
BrowserDownloadStore::claimPartialDestination(std::string_view suggestedFileName) const {
  if (auto made = makeFilesFolder(); !made) return std::unexpected(made.error());
  const std::string name = safeFileName(suggestedFileName);
  for (int number = 0; number <= maxNumberedNames; ++number) {
    const std::string candidate = number == 0 ? name : numberedFileName(name, number);
    const std::string partial = candidate + partialSuffix;
    // Neither the final name nor another download's partial file.
    if (isTaken(candidate) || isTaken(partial)) continue;
    const fs::path target = files / partial;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::unexpected(StoreError::ioFailure);
    }
    ::close(fd);
    // Only the partial file exists now. The final name is not reserved, which is why
    // completePartialFile() searches for a free one again.
    return BrowserDownloadDestination{candidate, partial, foundation::URL::fileURL(target.string())};
  }
  return std::unexpected(StoreError::ioFailure);
}

std::optional<BrowserDownloadDestination>
BrowserDownloadStore::completePartialFile(const ostrel::BrowserDownloadRecord& record,
                                          const std::string& wantedFileName) const {
  const auto source = localPath(record.localFileName);
  // Restricts this to unfinished files directly in the files folder; a finished file, or one in an
  // older per-download folder, is left as it is.
  if (!source || !record.localFileName->ends_with(partialSuffix) || source->parent_path() != files) return std::nullopt;
  const std::string name = safeFileName(wantedFileName);
  for (int number = 0; number <= maxNumberedNames; ++number) {
    const std::string candidate = number == 0 ? name : numberedFileName(name, number);
    // Nor the name another unfinished download will take.
    if (isTaken(candidate) ||
        (candidate + partialSuffix != *record.localFileName && isTaken(candidate + partialSuffix)))
      continue;
    const fs::path target = files / candidate;
    // A second name first: a file another program put there meanwhile is never written over.
    if (::link(source->c_str(), target.c_str()) != 0) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    std::error_code ignored;
    fs::remove(*source, ignored);
    return BrowserDownloadDestination{candidate, candidate, foundation::URL::fileURL(target.string())};
  }
  return std::nullopt;
}

// The resent body has to stay last: keptBytesCandidates() drops the last element to leave it out.
std::vector<fs::path> BrowserDownloadStore::keptBytesFiles(const foundation::UUID& id) const {
  const std::string text = id.uuidString();
  return {files / (keptBytesPrefix + text), files / (pausedBytesPrefix + text),
          files / (resentBytesPrefix + text + partialSuffix)};
}

namespace {

// Gives -1 for a missing file, a directory, a symbolic link or a failed query, so callers can tell
// those from an empty file, which gives 0. Links are not followed.
std::int64_t regularFileSize(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec))) return -1;
  const auto size = fs::file_size(file, ec);
  return ec ? -1 : static_cast<std::int64_t>(size);
}

} // namespace

std::vector<fs::path> BrowserDownloadStore::keptBytesCandidates(const ostrel::BrowserDownloadRecord& record) const {
  // A resent body belongs to another version of the file than the kept bytes: it is never taken.
  std::vector<fs::path> candidates = keptBytesFiles(record.id);
  candidates.pop_back();
  if (const auto partial = localPath(record.localFileName)) candidates.push_back(engineWorkFileOf(*partial));
  return candidates;
}

// Compares sizes without moving anything. A record with no usable partial path gives none, and so
// does a largest size of 0, since there would be nothing to continue from.
std::optional<std::int64_t> BrowserDownloadStore::keptBytesSize(const ostrel::BrowserDownloadRecord& record) const {
  const auto partial = localPath(record.localFileName);
  std::int64_t best = partial ? regularFileSize(*partial) : -1;
  if (partial) {
    for (const auto& candidate : keptBytesCandidates(record)) best = std::max(best, regularFileSize(candidate));
  }
  if (best <= 0) return std::nullopt;
  return best;
}

std::optional<std::int64_t> BrowserDownloadStore::takeKeptBytes(const ostrel::BrowserDownloadRecord& record) const {
  const auto partial = localPath(record.localFileName);
  const std::vector<fs::path> candidates = keptBytesCandidates(record);
  std::int64_t best = partial ? regularFileSize(*partial) : -1;
  std::optional<fs::path> largest;
  for (const auto& candidate : candidates) {
    // Strictly larger, so on a tie the partial file stays. With a partial file of 0 bytes,
    // ".kept-" at 700 and ".paused-" at 500, the 700 bytes are moved and the others removed.
    if (const auto size = regularFileSize(candidate); size > best) {
      best = size;
      largest = candidate;
    }
  }
  // The rename replaces the partial file in one step. If it fails, the size is read again, because
  // the answer has to describe what is under the partial name.
  if (partial && largest && ::rename(largest->c_str(), partial->c_str()) != 0) best = regularFileSize(*partial);
  std::error_code ignored;
  // This list adds the resent body, which the candidates leave out; the candidates add the
  // engine's work file. A name that was just moved away is simply not found.
  for (const auto& file : keptBytesFiles(record.id)) fs::remove(file, ignored);
  for (const auto& candidate : candidates) fs::remove(candidate, ignored);
  if (best <= 0) return std::nullopt;
  return best;
}

// Starts the engine's work file afresh: bytes under the old ".kept-" name or in an old work file
// are lost here, so takeKeptBytes() has to run first when they are wanted.
std::optional<fs::path> BrowserDownloadStore::holdEngineWorkFile(const ostrel::BrowserDownloadRecord& record) const {
  const auto partial = localPath(record.localFileName);
  if (!partial) return std::nullopt;
  const fs::path workFile = engineWorkFileOf(*partial);
  const fs::path keep = files / (keptBytesPrefix + record.id.uuidString());
  std::error_code ignored;
  // An older second name must go first, or link() below would fail with EEXIST.
  fs::remove(keep, ignored);
  const int fd = ::open(workFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  if (::link(workFile.c_str(), keep.c_str()) != 0) {
    // A work file without its second name would not preserve anything and would keep the
    // download's name taken, so it is withdrawn.
    fs::remove(workFile, ignored);
    return std::nullopt;
  }
  return keep;
}

void BrowserDownloadStore::removeEngineWorkBackup(const ostrel::BrowserDownloadRecord& record) const {
  const auto partial = localPath(record.localFileName);
  if (!partial) return;
  // The copy is of the empty file held for the engine: anything else is not ours.
  const fs::path backup = engineWorkFileOf(*partial).string() + engineWorkBackupSuffix;
  // Exactly 0 means an empty regular file; a missing one gives -1 and is skipped.
  if (regularFileSize(backup) == 0) {
    std::error_code ignored;
    fs::remove(backup, ignored);
  }
}

// Deletes the work file only when it is still empty. One with bytes stays as a candidate for
// takeKeptBytes(), and the ".kept-" name is left to removeKeptBytes() or removeStrayKeptBytes().
void BrowserDownloadStore::removeUnusedEngineFiles(const ostrel::BrowserDownloadRecord& record) const {
  removeEngineWorkBackup(record);
  const auto partial = localPath(record.localFileName);
  if (!partial) return;
  const fs::path workFile = engineWorkFileOf(*partial);
  if (regularFileSize(workFile) == 0) {
    std::error_code ignored;
    fs::remove(workFile, ignored);
  }
}

void BrowserDownloadStore::removeKeptBytes(const foundation::UUID& id) const {
  std::error_code ignored;
  for (const auto& file : keptBytesFiles(id)) fs::remove(file, ignored);
}

void BrowserDownloadStore::removeStrayKeptBytes(const std::vector<foundation::UUID>& kept) const {
  std::error_code ec;
  // Strays are collected first and removed after the walk, so the folder is not changed while it
  // is being read.
  std::vector<fs::path> strays;
  for (fs::directory_iterator it(files, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const std::string_view prefix : {keptBytesPrefix, pausedBytesPrefix, resentBytesPrefix}) {
      if (!name.starts_with(prefix)) continue;
      std::string_view rest = std::string_view(name).substr(prefix.size());
      if (prefix == resentBytesPrefix) {
        // A resent body is named ".resume-<id>.part", so the suffix has to come off before the
        // rest can be read as an id.
        if (!rest.ends_with(partialSuffix)) continue;
        rest.remove_suffix(std::string_view(partialSuffix).size());
      }
      const auto id = foundation::UUID::parse(rest);
      // The folder may be the user's own downloads folder, so a name is removed only when what
      // follows the prefix is an id and that id is not in the list.
      if (id && std::find(kept.begin(), kept.end(), *id) == kept.end()) strays.push_back(it->path());
    }
  }
  for (const auto& stray : strays) fs::remove(stray, ec);
}

std::optional<foundation::URL> BrowserDownloadStore::fileURL(const ostrel::BrowserDownloadRecord& record) const {
  const auto path = localPath(record.localFileName);
  if (!path) return std::nullopt;
  std::error_code ec;
  // A symbolic link in the file's place counts as no file, whatever it points to.
  if (!fs::is_regular_file(fs::symlink_status(*path, ec))) return std::nullopt;
  return foundation::URL::fileURL(path->string());
}

std::optional<BrowserDownloadDestination>
BrowserDownloadStore::takeNameOf(const ostrel::BrowserDownloadRecord& record,
                                 const ostrel::BrowserDownloadRecord& older) const {
  const auto source = localPath(record.localFileName);
  const std::string name = safeFileName(older.fileName);
  // Just the one name is tried, without numbers: if it is still in use, the record's file keeps
  // the name it has.
  if (!source || isTaken(name)) return std::nullopt;
  const fs::path target = files / name;
  // A second name first: a file another program put there meanwhile is never written over.
  if (::link(source->c_str(), target.c_str()) != 0) return std::nullopt;
  std::error_code ec;
  fs::remove(*source, ec);
  return BrowserDownloadDestination{name, name, foundation::URL::fileURL(target.string())};
}

std::expected<void, StoreError> BrowserDownloadStore::removeFile(const ostrel::BrowserDownloadRecord& record) const {
  const auto path = localPath(record.localFileName);
  if (!path) return {};
  std::error_code ec;
  // A file that is already gone sets no error, so removing twice succeeds.
  fs::remove(*path, ec);
  if (ec) return std::unexpected(StoreError::ioFailure);
  // An earlier version's folder of the download goes too once it is empty.
  const fs::path parent = path->parent_path();
  // For "Files/<id>/a.pdf" the grandparent is the older layout's folder and the id folder is
  // removed if empty. For a file directly in the files folder this does not match, so that folder
  // stays.
  if (parent.parent_path() == legacyFilesFolder()) fs::remove(parent, ec);
  return {};
}

std::expected<ostrel::BrowserDownloadRecord, StoreError>
BrowserDownloadStore::importFile(const foundation::URL& source, std::optional<std::string> suggestedFileName) const {
  const auto sourcePath = source.filePath();
  if (!sourcePath) return std::unexpected(StoreError::sourceNotFound);
  std::error_code ec;
  if (!fs::is_regular_file(*sourcePath, ec)) return std::unexpected(StoreError::sourceNotFound);

  const foundation::UUID id;
  const std::string name = safeFileName(suggestedFileName.value_or(fs::path(*sourcePath).filename().string()));
  auto place = claimDestination(name);
  if (!place) return std::unexpected(place.error());
  const fs::path target = files / place->localFileName;
  // Overwriting is needed because the claim has already created an empty file under this name.
  fs::copy_file(*sourcePath, target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    // Gives the claimed name back and leaves no half-copied file.
    fs::remove(target, ec);
    return std::unexpected(StoreError::ioFailure);
  }
  const auto size = static_cast<std::int64_t>(fs::file_size(target, ec));

  std::optional<std::string> mimeType;
  // The type is guessed from the name alone, without reading content. The generic octet-stream
  // answer says nothing useful, so it is stored as no type.
  if (const runtime::GLibText contentType(g_content_type_guess(name.c_str(), nullptr, 0, nullptr)); contentType) {
    if (const runtime::GLibText mime(g_content_type_get_mime_type(contentType.get())); mime) {
      if (mime.view() != "application/octet-stream") mimeType = mime.str();
    }
  }
  return ostrel::BrowserDownloadRecord(id, place->fileName, source, mimeType, 1.0,
                                       ec ? std::nullopt : std::optional(size), ec ? std::nullopt : std::optional(size),
                                       ostrel::BrowserDownloadStatus::completed, foundation::Date::now(),
                                       place->localFileName, std::nullopt);
}

} // namespace ledrum
