/*
 * Builds EPUB books as ZIP archives with libzip: a new one-chapter book, or an existing book with
 * one more chapter. Both ways of appending go through the same step, which takes the next chapter
 * number and splices text into the package and navigation documents. In memory, the entries are
 * changed in a map and a whole new archive is written from it; between files, the untouched
 * entries are copied across by index. libzip reads the added bytes only when an archive is closed,
 * so each text, image and source archive has to live until then. Failures come back as values that
 * carry a kind and sometimes the ZIP library's code.
 */
#include "export/epub/TalvoEPUBWriter.h"

#include <glib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>
#include <zip.h>

#include <fmt/format.h>

#include <charconv>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "reader/text/Unicode.h"

namespace {

using Failure = TalvoEPUBWriteFailure;
using Kind = TalvoEPUBWriteFailure::Kind;

// What stands between this prefix and the suffix is the chapter number: "EPUB/chapter12.xhtml"
// gives "12".
constexpr std::string_view chapterPrefix = "EPUB/chapter";
constexpr std::string_view chapterSuffix = ".xhtml";
constexpr std::string_view dublinCoreNamespace = "http://purl.org/dc/elements/1.1/";

// Counts graphemes, not bytes, so the cut does not fall inside a multi-byte character or a
// combined one.
std::string cutToCharacters(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, reader::text::advanceGraphemes(text, 0, count)));
}

// Covers the C0 controls, DEL with the C1 controls (0x7F to 0x9F), and the Unicode line and
// paragraph separators.
bool isLineBreakOrControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

// Copies the code out as a number, so the caller may finish or discard the error straight
// afterwards.
Failure archiveFailure(zip_error_t* error) { return {Kind::archiveError, zip_error_code_zip(error)}; }

// The error belongs to the archive, so this has to run before the archive is discarded.
Failure archiveFailure(zip_t* archive) { return archiveFailure(zip_get_error(archive)); }

// Last occurrence of an ASCII tag, compared without regard to case.
std::optional<std::size_t> lastIndexIgnoringCase(std::string_view text, std::string_view tag) {
  // Lowercasing ASCII letters keeps the byte count, so an offset found in the lowered copy also
  // fits the original text.
  const std::string lowered = foundation::asciiLowercased(text);
  const auto at = lowered.rfind(foundation::asciiLowercased(tag));
  if (at == std::string::npos) return std::nullopt;
  return at;
}

// An archive written in memory; entries point at bytes that outlive it.
class ArchiveWriter {
public:
  // A constructor cannot return a failure: it leaves the archive null and the reason in the error,
  // and opened() reports both.
  ArchiveWriter() {
    zip_error_init(&error);
    source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!source) return;
    archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    // A failed open does not take over the source, so it is freed here and cleared to keep the
    // destructor from freeing it again.
    if (!archive) {
      zip_source_free(source);
      source = nullptr;
      return;
    }
    // The bytes are read from the source after the archive is closed.
    zip_source_keep(source);
  }
  // After a successful finish() the archive is already null and only the kept source reference is
  // released. On other paths the archive is discarded unwritten first, which drops its own
  // reference to the source.
  ~ArchiveWriter() {
    if (archive) zip_discard(archive);
    if (source) zip_source_free(source);
    zip_error_fini(&error);
  }
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Call this before add() or finish(), which use the archive without checking it for null.
  std::expected<void, Failure> opened() {
    if (!archive) return std::unexpected(archiveFailure(&error));
    return {};
  }

  // The bytes are not copied: the last argument 0 tells libzip that it neither owns nor frees
  // them, so they must stay unchanged until finish() has closed the archive. The path may be a
  // temporary, as libzip keeps its own copy of the name.
  std::expected<void, Failure> add(std::string_view path, std::string_view bytes, bool stored) {
    zip_source_t* entry = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!entry) return std::unexpected(archiveFailure(archive));
    const zip_int64_t index = zip_file_add(archive, std::string(path).c_str(), entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // libzip takes over the source only when the add succeeds; after a failure it is still ours
      // to free.
      zip_source_free(entry);
      return std::unexpected(archiveFailure(archive));
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0) != 0)
      return std::unexpected(archiveFailure(archive));
    return {};
  }

  // Writes the archive; `release` runs once the entries' bytes are no longer needed.
  std::expected<std::string, Failure> finish(const std::function<void()>& release = {}) {
    // Compression happens here, as the entries' bytes are read. If it fails, the archive stays
    // open and the destructor discards it.
    if (zip_close(archive) != 0) return std::unexpected(archiveFailure(archive));
    // A successful close has freed the handle, so the destructor must not discard it too.
    archive = nullptr;
    if (release) release();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known here because the buffer is allocated once and filled by a single
    // read.
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
      return std::unexpected(Failure{Kind::writeUnknown});
    std::string bytes;
    bytes.resize(stat.size);
    const zip_int64_t read = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    // A short read counts as a failure, so a truncated book is not returned.
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) return std::unexpected(Failure{Kind::writeUnknown});
    return bytes;
  }

private:
  zip_error_t error;
  zip_source_t* source = nullptr;
  zip_t* archive = nullptr;
};

// Closes an archive without writing changes. It also guards the output archive of
// appendChapterToFile until that one is closed properly; the pointer is then set to null.
struct ArchiveReader {
  zip_t* archive = nullptr;
  ~ArchiveReader() {
    if (archive) zip_discard(archive);
  }
};

// An open entry has to be closed before its archive. Declaring it inside the loop, after the
// archive's owner, gives that order on early returns as well.
struct EntryFile {
  zip_file_t* file = nullptr;
  ~EntryFile() {
    if (file) zip_fclose(file);
  }
};

// Refuses empty names, folders (a trailing slash) and Unix entries of a special type. When the
// attributes cannot be read or come from another system, the name alone decides.
bool isPlainFile(zip_t* archive, zip_uint64_t index, std::string_view name) {
  if (name.empty() || name.back() == '/') return false;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    // The upper 16 bits hold the Unix mode: 0xA1FF0000 gives 0120777, a symbolic link, which is
    // refused; 0x81A40000 gives 0100644, a regular file, which passes.
    const auto mode = attributes >> 16;
    // A mode without type bits is let through, since it does not say that the entry is anything
    // but a file.
    if ((mode & S_IFMT) != 0 && (mode & S_IFMT) != S_IFREG) return false;
  }
  return true;
}

// The declared size is what the archive's directory states, not a count of the bytes read; it is 0
// when the directory gives none.
struct PlainEntry {
  std::string name;
  zip_uint64_t at = 0;
  std::uint64_t declared = 0;
};

// The entry at index when it is a plain file of an allowed size; none for a
// folder or link, a failure for a broken entry or one over the limits.
std::expected<std::optional<PlainEntry>, Failure> plainEntryAt(zip_t* archive, zip_int64_t index) {
  // The index is tested before the entry's type, so folders and links count towards the limit too:
  // index 999 passes and index 1000 fails.
  if (static_cast<std::size_t>(index) >= TalvoEPUBWriter::maximumEntries)
    return std::unexpected(Failure{Kind::invalidArchive});
  const auto at = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, at, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
    return std::unexpected(archiveFailure(archive));
  // The name in the stat belongs to the archive, so it is copied.
  std::string name = stat.name;
  if (!isPlainFile(archive, at, name)) return std::nullopt;
  const std::uint64_t declared = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
  if (declared > TalvoEPUBWriter::maximumEntryBytes) return std::unexpected(Failure{Kind::fileTooLarge});
  return PlainEntry{std::move(name), at, declared};
}

} // namespace

// Every reader error other than fileTooLarge becomes invalidArchive, and the ZIP code stays 0.
TalvoEPUBWriteFailure TalvoEPUBWriteFailure::of(reader::ReaderDocumentError error) {
  return {error == reader::ReaderDocumentError::fileTooLarge ? Kind::fileTooLarge : Kind::invalidArchive};
}

std::string_view toRaw(TalvoEPUBWriteFailure::Kind kind) {
  switch (kind) {
  case Kind::unsupportedExistingBook: return "unsupportedExistingBook";
  case Kind::invalidArchive: return "invalidArchive";
  case Kind::fileTooLarge: return "fileTooLarge";
  case Kind::archiveError: return "archiveError";
  case Kind::writeUnknown: return "writeUnknown";
  }
  return "writeUnknown";
}

// The two kinds that the book reader also knows use its keys, so the user sees the same wording
// for them there and here.
std::string_view localizationKey(const TalvoEPUBWriteFailure& failure) {
  switch (failure.kind) {
  case Kind::unsupportedExistingBook: return "epub.appendUnsupported";
  case Kind::invalidArchive: return reader::localizationKey(reader::ReaderDocumentError::invalidArchive);
  case Kind::fileTooLarge: return reader::localizationKey(reader::ReaderDocumentError::fileTooLarge);
  case Kind::archiveError: return "epub.archiveFailed";
  case Kind::writeUnknown: return "epub.writeFailed";
  }
  return "epub.writeFailed";
}

std::string localizedDescription(const TalvoEPUBWriteFailure& failure) {
  return AppLanguage::localized(localizationKey(failure));
}

// The title is trimmed before the emptiness test, so one made of spaces falls through to the
// fallback, and a blank fallback to the fixed text.
std::string TalvoEPUBWriter::normalizedTitle(std::string_view title, std::string_view fallback) {
  std::string_view chosen = reader::text::trimWhitespace(title);
  if (chosen.empty()) chosen = reader::text::trimWhitespace(fallback);
  if (chosen.empty()) chosen = untitled;
  return cutToCharacters(chosen, maximumTitleCharacters);
}

// Splits the title at path separators and control characters and joins the pieces with hyphens:
// "News: A/B" gives "News- A-B". Empty pieces are dropped, so a run of separators gives one
// hyphen, and separators at either end give none.
std::string TalvoEPUBWriter::fileName(std::string_view bookTitleAsTyped) {
  const std::string title = normalizedTitle(bookTitleAsTyped, fileNameFallback);
  std::string joined;
  std::string piece;
  auto flush = [&] {
    if (piece.empty()) return;
    if (!joined.empty()) joined += '-';
    joined += piece;
    piece.clear();
  };
  for (std::size_t i = 0; i < title.size();) {
    const std::size_t start = i;
    // This moves i past the character, so start to i spans its bytes, which are copied unchanged.
    const char32_t c = reader::text::nextCodePoint(title, i);
    if (c == '/' || c == ':' || c == '\\' || isLineBreakOrControl(c))
      flush();
    else
      piece.append(title, start, i - start);
  }
  flush();
  std::string_view trimmed = reader::text::trimWhitespace(joined);
  // Reached by a title such as "///", which is not blank but leaves no pieces.
  if (trimmed.empty()) trimmed = fileNameFallback;
  return cutToCharacters(trimmed, maximumFileNameCharacters);
}

// The full-path written here must stay equal to packagePath, where makeBook stores the package
// document.
std::string TalvoEPUBWriter::containerDocument() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"EPUB/package.opf\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>";
}

// The documents are built before the writer and held in locals, because the writer only points at
// their bytes until finish() returns. The image data stays with the caller for the same reason.
TalvoEPUBWriter::Result<std::string>
TalvoEPUBWriter::makeBook(std::string_view bookTitle, std::string_view chapterTitle, std::string_view identifier,
                          const nembra::WebEPUBDocumentSnapshot& snapshot,
                          const std::vector<TalvoEPUBDocumentRenderer::PackagedImage>& images) {
  const std::string container = containerDocument();
  const std::string package = TalvoEPUBDocumentRenderer::packageDocument(bookTitle, identifier, images);
  const std::string navigation = TalvoEPUBDocumentRenderer::navDocument(chapterTitle);
  const std::string chapter = TalvoEPUBDocumentRenderer::chapterDocument(snapshot, chapterTitle, images);

  ArchiveWriter writer;
  if (auto opened = writer.opened(); !opened) return std::unexpected(opened.error());
  // EPUB requires the mimetype entry to come first and to be stored uncompressed, so that a reader
  // can recognise the file from its opening bytes.
  auto added = writer.add(mimetypePath, mimetype, true);
  if (added) added = writer.add(containerPath, container, false);
  if (added) added = writer.add(packagePath, package, false);
  if (added) added = writer.add(navPath, navigation, false);
  if (added) added = writer.add("EPUB/chapter1.xhtml", chapter, false);
  for (const auto& image : images) {
    if (!added) break;
    // An image's href is relative to the package document, so the folder is added to get its path
    // in the archive.
    added = writer.add("EPUB/" + image.href, image.resource.data, false);
  }
  if (!added) return std::unexpected(added.error());
  return writer.finish();
}

// The archive reads straight from the given bytes without a copy, so they must stay valid
// throughout the call. Decompressed contents are gathered in the map; a failure on one entry gives
// up the whole book.
TalvoEPUBWriter::Result<TalvoEPUBWriter::Entries> TalvoEPUBWriter::readArchiveEntries(std::string_view bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    auto failure = archiveFailure(&error);
    zip_error_fini(&error);
    return std::unexpected(failure);
  }
  ArchiveReader reader{zip_open_from_source(source, ZIP_RDONLY, &error)};
  if (!reader.archive) {
    zip_source_free(source);
    auto failure = archiveFailure(&error);
    zip_error_fini(&error);
    return std::unexpected(failure);
  }
  // From here on, errors are taken from the archive or the open entry, so this one can be
  // finished.
  zip_error_fini(&error);

  Entries entries;
  std::uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(reader.archive, 0);
  std::string chunk(chunkBytes, '\0');
  for (zip_int64_t index = 0; index < count; ++index) {
    auto entry = plainEntryAt(reader.archive, index);
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) continue;
    const auto& [name, at, declared] = **entry;

    EntryFile file{zip_fopen_index(reader.archive, at, 0)};
    if (!file.file) return std::unexpected(archiveFailure(reader.archive));
    std::string content;
    // The reservation is bounded, since plainEntryAt has already refused a declared size over
    // maximumEntryBytes.
    content.reserve(declared);
    while (true) {
      const zip_int64_t read = zip_fread(file.file, chunk.data(), chunk.size());
      // libzip compares the CRC when it reaches the end of an entry, so reading on until 0 is what
      // brings a mismatch to light here.
      if (read < 0) return std::unexpected(archiveFailure(zip_file_get_error(file.file)));
      if (read == 0) break;
      // Adds up the bytes really unpacked across the entries, so the limit holds even where a
      // declared size is missing or too small.
      total += static_cast<std::uint64_t>(read);
      if (total > maximumBookBytes) return std::unexpected(Failure{Kind::fileTooLarge});
      content.append(chunk.data(), static_cast<std::size_t>(read));
    }
    // When two entries share a name, the later one wins.
    entries.insert_or_assign(name, std::move(content));
  }
  return entries;
}

// Accepts a book only if both documents sit at the fixed paths, are valid UTF-8, and the package
// contains one of the two creator lines word for word. It returns copies, so the caller can edit
// them without touching the entries.
TalvoEPUBWriter::Result<TalvoEPUBWriter::ExistingDocuments> TalvoEPUBWriter::existingDocuments(const Entries& entries) {
  const auto package = entries.find(std::string(packagePath));
  const auto navigation = entries.find(std::string(navPath));
  const Failure unsupported{Kind::unsupportedExistingBook};
  if (package == entries.end() || navigation == entries.end()) return std::unexpected(unsupported);
  if (!g_utf8_validate(package->second.data(), static_cast<gssize>(package->second.size()), nullptr) ||
      !g_utf8_validate(navigation->second.data(), static_cast<gssize>(navigation->second.size()), nullptr))
    return std::unexpected(unsupported);
  if (package->second.find(TalvoEPUBDocumentRenderer::creatorLine) == std::string::npos &&
      package->second.find(TalvoEPUBDocumentRenderer::earlierCreatorLine) == std::string::npos)
    return std::unexpected(unsupported);
  return ExistingDocuments{package->second, navigation->second};
}

// Takes the highest number plus one and does not fill gaps: chapters 1, 3 and 10 give 11. All
// paths are compared, because the map sorts as text and puts "chapter10" before "chapter3".
// Without numbered chapters the result is 1.
std::int64_t TalvoEPUBWriter::nextChapterNumber(const Entries& entries) {
  std::int64_t highest = 0;
  for (const auto& [path, bytes] : entries) {
    const std::string_view p(path);
    if (!p.starts_with(chapterPrefix) || !p.ends_with(chapterSuffix)) continue;
    // The prefix has no dot, so it cannot overlap the suffix and the length cannot go below zero:
    // for "EPUB/chapter12.xhtml" it is 20 - 12 - 6 = 2.
    const auto digits = p.substr(chapterPrefix.size(), p.size() - chapterPrefix.size() - chapterSuffix.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number with no successor would wrap round.
    if (error != std::errc() || end != digits.data() + digits.size() ||
        number == std::numeric_limits<std::int64_t>::max())
      continue;
    highest = std::max(highest, number);
  }
  return highest + 1;
}

// Replaces the package and navigation and adds the chapter and images; an image whose path is
// already in the map replaces that entry.
void TalvoEPUBWriter::updatePackage(Entries& entries, std::string packageText, std::string navigationText,
                                    const std::string& chapterPath, std::string chapterBytes,
                                    const std::vector<TalvoEPUBDocumentRenderer::PackagedImage>& images) {
  entries.insert_or_assign(std::string(packagePath), std::move(packageText));
  entries.insert_or_assign(std::string(navPath), std::move(navigationText));
  entries.insert_or_assign(chapterPath, std::move(chapterBytes));
  for (const auto& image : images) entries.insert_or_assign("EPUB/" + image.href, image.resource.data);
}

// Works out the append without changing the entries, so a failure leaves the caller's book as it
// was. For entries other than the package and navigation only the names matter, which lets
// appendChapterToFile pass them with empty contents.
TalvoEPUBWriter::Result<TalvoEPUBWriter::AppendedParts>
TalvoEPUBWriter::appendedParts(const Entries& entries, const nembra::WebEPUBDocumentSnapshot& snapshot,
                               std::string_view chapterTitleAsTyped,
                               const std::vector<TalvoEPUBImageResource>& resources) {
  auto existing = existingDocuments(entries);
  if (!existing) return std::unexpected(existing.error());
  const Failure unsupported{Kind::unsupportedExistingBook};

  const std::int64_t number = nextChapterNumber(entries);
  const std::string identifier = fmt::format("chapter{}", number);
  AppendedParts parts;
  parts.chapterPath = "EPUB/" + identifier + ".xhtml";
  // Never over an existing chapter (a number too large to count again).
  if (entries.contains(parts.chapterPath)) return std::unexpected(unsupported);
  // The typed title comes first, then the page's own title, then the fixed text.
  const std::string title = normalizedTitle(chapterTitleAsTyped, snapshot.title);
  // The images get the chapter's number as well, tying their names to this chapter.
  parts.images = TalvoEPUBDocumentRenderer::packagedImages(resources, number);

  // Manifest paths are relative to the package document, so there is no "EPUB/" here, unlike in
  // chapterPath.
  std::string items =
      TalvoEPUBDocumentRenderer::manifestItem(identifier, identifier + ".xhtml", "application/xhtml+xml");
  for (const auto& image : parts.images)
    items += "\n" + TalvoEPUBDocumentRenderer::manifestItem(image.id, image.href, image.resource.mediaType);

  parts.package = std::move(existing->package);
  // The text is edited in place instead of being parsed and written out again, so the rest of the
  // package keeps its exact bytes.
  const auto manifestEnd = lastIndexIgnoringCase(parts.package, "</manifest>");
  if (!manifestEnd) return std::unexpected(unsupported);
  parts.package.insert(*manifestEnd, "\n" + items + "\n");
  // Searched only after the manifest insertion, because that insertion shifts the offsets behind
  // it.
  const auto spineEnd = lastIndexIgnoringCase(parts.package, "</spine>");
  if (!spineEnd) return std::unexpected(unsupported);
  // The idref must equal the manifest id added above; placed before the closing tag, the chapter
  // comes last in the reading order.
  parts.package.insert(*spineEnd, fmt::format("\n<itemref idref=\"{}\"/>\n", identifier));

  parts.navigation = std::move(existing->navigation);
  const auto listEnd = lastIndexIgnoringCase(parts.navigation, "</ol>");
  if (!listEnd) return std::unexpected(unsupported);
  // The title is free text and has to be escaped for XML; the identifier is only "chapter" and
  // digits.
  parts.navigation.insert(*listEnd, fmt::format("\n<li><a href=\"{}.xhtml\">{}</a></li>\n", identifier,
                                                TalvoEPUBDocumentRenderer::escapeXML(title)));

  parts.chapter = TalvoEPUBDocumentRenderer::chapterDocument(snapshot, title, parts.images);
  return parts;
}

TalvoEPUBWriter::Result<std::string>
TalvoEPUBWriter::appendChapter(Entries entries, const nembra::WebEPUBDocumentSnapshot& snapshot,
                               std::string_view chapterTitleAsTyped,
                               const std::vector<TalvoEPUBImageResource>& resources) {
  auto parts = appendedParts(entries, snapshot, chapterTitleAsTyped, resources);
  if (!parts) return std::unexpected(parts.error());
  // The old paths are listed before updatePackage adds new ones, so writeArchive puts the book's
  // earlier entries first and the new ones after them.
  std::vector<std::string> existingPaths;
  existingPaths.reserve(entries.size());
  for (const auto& [path, bytes] : entries) existingPaths.push_back(path);
  updatePackage(entries, std::move(parts->package), std::move(parts->navigation), parts->chapterPath,
                std::move(parts->chapter), parts->images);
  // The chapter path was passed by reference and not moved, so it can still be used here.
  std::vector<std::string> newPaths{parts->chapterPath};
  for (const auto& image : parts->images) newPaths.push_back("EPUB/" + image.href);
  return writeArchive(std::move(entries), existingPaths, newPaths);
}

// Reads and checks the whole book and prepares the changes before it opens the target, so an
// unsuitable book fails without the target being touched.
TalvoEPUBWriter::Result<std::string>
TalvoEPUBWriter::appendChapterToFile(const std::filesystem::path& book, const std::filesystem::path& target,
                                     const nembra::WebEPUBDocumentSnapshot& snapshot,
                                     std::string_view chapterTitleAsTyped,
                                     const std::vector<TalvoEPUBImageResource>& resources) {
  // zip_open reports only a number; wrapping it in a zip_error_t lets these failures take the same
  // route as the others.
  const auto openFailure = [](int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    auto failure = archiveFailure(&error);
    zip_error_fini(&error);
    return failure;
  };
  int code = 0;
  // Must outlive the output archive, which reads the copied entries from it while closing; being
  // declared first, it is also destroyed last.
  ArchiveReader source{zip_open(book.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code)};
  if (!source.archive) return std::unexpected(openFailure(code));

  // Only the small documents the append changes are read; every other entry
  // keeps its name here with no bytes and is copied across still compressed.
  const std::set<std::string, std::less<>> readWhole{std::string(mimetypePath), std::string(packagePath),
                                                     std::string(navPath)};
  Entries entries;
  std::vector<std::pair<std::string, zip_uint64_t>> kept;
  std::uint64_t total = 0;
  const zip_int64_t count = zip_get_num_entries(source.archive, 0);
  std::string chunk(chunkBytes, '\0');
  for (zip_int64_t index = 0; index < count; ++index) {
    auto entry = plainEntryAt(source.archive, index);
    if (!entry) return std::unexpected(entry.error());
    if (!*entry) continue;
    const auto& [name, at, declared] = **entry;
    // Uses declared sizes, because copied entries are never unpacked here: entries of 40 and 30
    // MiB together pass the 64 MiB limit and are refused.
    total += declared;
    if (total > maximumBookBytes) return std::unexpected(Failure{Kind::fileTooLarge});
    std::string content;
    if (readWhole.contains(name)) {
      EntryFile file{zip_fopen_index(source.archive, at, 0)};
      if (!file.file) return std::unexpected(archiveFailure(source.archive));
      while (true) {
        const zip_int64_t read = zip_fread(file.file, chunk.data(), chunk.size());
        if (read < 0) return std::unexpected(archiveFailure(zip_file_get_error(file.file)));
        if (read == 0) break;
        // Checked against the bytes really read, as the declared size may be missing or too small.
        if (content.size() + static_cast<std::size_t>(read) > maximumEntryBytes)
          return std::unexpected(Failure{Kind::fileTooLarge});
        content.append(chunk.data(), static_cast<std::size_t>(read));
      }
    } else {
      kept.emplace_back(name, at);
    }
    // Kept entries are recorded too, since chapter numbering and the check for an existing chapter
    // go by these names.
    entries.insert_or_assign(name, std::move(content));
  }
  const auto mimetypeEntry = entries.find(std::string(mimetypePath));
  if (mimetypeEntry == entries.end()) return std::unexpected(Failure{Kind::unsupportedExistingBook});
  auto parts = appendedParts(entries, snapshot, chapterTitleAsTyped, resources);
  if (!parts) return std::unexpected(parts.error());
  // Parsing the changed package also shows that it is still well-formed XML after the insertions.
  // A missing title gives an empty string and does not stop the append.
  auto bookTitle = packageTitle(parts->package);
  if (!bookTitle) return std::unexpected(Failure{Kind::unsupportedExistingBook});

  // The target need not exist, and the contents of one that does are ignored.
  ArchiveReader written{zip_open(target.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code)};
  if (!written.archive) return std::unexpected(openFailure(code));
  // Adds one entry and takes care of its source. Without a method the entry keeps its source's
  // compression, which the raw copy needs. A null source just returns false, as libzip has left
  // the reason in the output archive's error.
  const auto add = [&](std::string_view path, zip_source_t* data, std::optional<zip_int32_t> method) {
    if (!data) return false;
    const zip_int64_t index = zip_file_add(written.archive, std::string(path).c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(data);
      return false;
    }
    return !method || zip_set_file_compression(written.archive, static_cast<zip_uint64_t>(index), *method, 0) == 0;
  };
  // Only points at the bytes, so the entries and parts must stay unchanged until the output
  // archive is closed.
  const auto addBytes = [&](std::string_view path, std::string_view bytes, zip_int32_t method) {
    return add(path, zip_source_buffer(written.archive, bytes.data(), bytes.size(), 0), method);
  };
  bool added = addBytes(mimetypePath, mimetypeEntry->second, ZIP_CM_STORE);
  for (const auto& [path, index] : kept) {
    if (!added) break;
    // The whole entry from the start: libzip copies its compressed bytes as they are.
    added = add(path, zip_source_zip(written.archive, source.archive, index, 0, 0, -1), std::nullopt);
  }
  // The old package and navigation were read whole and not put in the kept list, so these names
  // are free. libzip refuses a name that is already in the archive, so a clash makes the append
  // fail.
  if (added) added = addBytes(packagePath, parts->package, ZIP_CM_DEFLATE);
  if (added) added = addBytes(navPath, parts->navigation, ZIP_CM_DEFLATE);
  if (added) added = addBytes(parts->chapterPath, parts->chapter, ZIP_CM_DEFLATE);
  for (const auto& image : parts->images) {
    if (!added) break;
    added = addBytes("EPUB/" + image.href, image.resource.data, ZIP_CM_DEFLATE);
  }
  if (!added) return std::unexpected(archiveFailure(written.archive));
  // libzip writes a temporary file beside the target and renames it over the target.
  if (zip_close(written.archive) != 0) return std::unexpected(archiveFailure(written.archive));
  // The close has freed the handle, so the guard must not discard it again.
  written.archive = nullptr;
  return std::move(*bookTitle);
}

// Writes the mimetype, then the existing paths, then the new ones, with contents looked up in the
// map. A path in both lists is written once, at its earlier place, with its current bytes.
TalvoEPUBWriter::Result<std::string> TalvoEPUBWriter::writeArchive(Entries entries,
                                                                   const std::vector<std::string>& existingPaths,
                                                                   const std::vector<std::string>& newPaths) {
  const auto mimetypeEntry = entries.find(std::string(mimetypePath));
  if (mimetypeEntry == entries.end()) return std::unexpected(Failure{Kind::unsupportedExistingBook});
  ArchiveWriter writer;
  if (auto opened = writer.opened(); !opened) return std::unexpected(opened.error());
  auto added = writer.add(mimetypePath, mimetypeEntry->second, true);
  // Holds views of the map's keys, so no entry may be removed while paths are still being added.
  std::set<std::string_view> written{mimetypePath};
  auto addPath = [&](const std::string& path) {
    if (!added || written.contains(path)) return;
    const auto entry = entries.find(path);
    // A listed path without an entry is passed over and is not a failure.
    if (entry == entries.end()) return;
    added = writer.add(path, entry->second, false);
    written.insert(entry->first);
  };
  for (const auto& path : existingPaths) addPath(path);
  for (const auto& path : newPaths) addPath(path);
  if (!added) return std::unexpected(added.error());
  // Once compressed, the entries' own copies can go before the result is copied out.
  return writer.finish([&] { entries.clear(); });
}

// Gives the full-path of a rootfile element, matched by local name in any namespace; none when the
// container is absent, does not parse or names no path.
std::optional<std::string> TalvoEPUBWriter::packagePathIn(const Entries& entries) {
  const auto container = entries.find(std::string(containerPath));
  if (container == entries.end()) return std::nullopt;
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      xmlReadMemory(container->second.data(), static_cast<int>(container->second.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!document) return std::nullopt;
  // Holds the first node of each sibling chain still to visit. This explicit stack replaces
  // recursion, so deep nesting does not use up the call stack; a null root simply ends the search.
  std::vector<xmlNode*> pending{xmlDocGetRootElement(document.get())};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      if (xmlStrcmp(node->name, BAD_CAST "rootfile") == 0) {
        xmlChar* path = xmlGetProp(node, BAD_CAST "full-path");
        // A rootfile without the attribute is passed over and the search goes on.
        if (!path) continue;
        std::string result(reinterpret_cast<const char*>(path));
        xmlFree(path);
        return result;
      }
      // Children wait until the current siblings are done, so a match among the siblings wins over
      // one nested in an earlier sibling.
      if (node->children) pending.push_back(node->children);
    }
  }
  return std::nullopt;
}

// Callers can tell two cases apart: no value means that the text does not parse, an empty string
// that it parses but has no title or a blank one.
std::optional<std::string> TalvoEPUBWriter::packageTitle(std::string_view packageText) {
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      xmlReadMemory(packageText.data(), static_cast<int>(packageText.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  if (!document) return std::nullopt;
  std::vector<xmlNode*> pending{xmlDocGetRootElement(document.get())};
  while (!pending.empty()) {
    xmlNode* node = pending.back();
    pending.pop_back();
    for (; node; node = node->next) {
      if (node->type != XML_ELEMENT_NODE) continue;
      // The namespace must match too, so a title element from another vocabulary is not taken; an
      // element without a namespace has a null ns.
      if (xmlStrcmp(node->name, BAD_CAST "title") == 0 && node->ns &&
          std::string_view(reinterpret_cast<const char*>(node->ns->href)) == dublinCoreNamespace) {
        // Joins the text of nested nodes as well, in a buffer that the caller has to free.
        xmlChar* text = xmlNodeGetContent(node);
        std::string title = text ? std::string(reader::text::trimWhitespace(reinterpret_cast<const char*>(text))) : "";
        if (text) xmlFree(text);
        return title;
      }
      if (node->children) pending.push_back(node->children);
    }
  }
  return std::string();
}
