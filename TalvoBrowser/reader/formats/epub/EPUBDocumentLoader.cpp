/*
 * Turns an EPUB into a ReaderDocument: the pages of its spine are read in order and become
 * chapters, each a run of text chunks with their inline images. The public loads differ in what
 * they hand to buildDocument, which does the work; a callback given there receives partial copies
 * as the document grows and can stop the load early. Chapters keep step with their title sources,
 * and chunks with their image lists, so a page that gives nothing is skipped before it touches any
 * of them. Titles and script detection are settled last, over whatever was read.
 */
#include "reader/formats/epub/EPUBDocumentLoader.h"

#include "foundation/AsciiText.h"
#include "language/AppLanguage.h"
#include "reader/formats/ChineseTextDetection.h"
#include "reader/formats/ReaderTextStore.h"
#include "reader/formats/epub/EPUBChapterContent.h"
#include "reader/formats/epub/EPUBNavigation.h"
#include "reader/text/Unicode.h"
#include "runtime/AppFolders.h"

namespace reader {
namespace {

constexpr std::string_view imageExtensions[] = {"jpg", "jpeg", "png", "gif", "webp"};

// Where a chapter's title came from, for the pass that keeps titles apart from the book's.
struct ChapterTitleSource {
  bool fromNavigation = false;
  std::string heading; // the chapter's first heading of any level
};

// Pages that all carry the book's title (fixed-layout books, files whose
// <title> is the book's) would list it again and again: each such title not
// taken from the navigation becomes the page's first heading, else its number.
void keepTitlesApartFromTheBook(std::vector<ReaderNavigationChapter>& chapters,
                                const std::vector<ChapterTitleSource>& sources, const std::string& bookTitle) {
  // Titles taken from the navigation count too. One chapter with the book's title is left alone;
  // from two on, those not named by the navigation are renamed.
  const auto sameAsBook = std::count_if(chapters.begin(), chapters.end(), [&](const ReaderNavigationChapter& chapter) {
    return chapter.title == bookTitle;
  });
  if (sameAsBook < 2) return;
  // `sources[k]` must describe `chapters[k]`. In a book "Atlas" with three pages of that title and
  // no navigation, a second page headed "Rivers" becomes "Rivers", while a first page without a
  // heading is named by the number 1. The number is the place among the chapters kept, not in the
  // spine.
  for (std::size_t k = 0; k < chapters.size(); ++k) {
    if (chapters[k].title != bookTitle || sources[k].fromNavigation) continue;
    const auto& heading = sources[k].heading;
    chapters[k].title = !heading.empty() && heading != bookTitle
                            ? heading
                            : AppLanguage::localized(l10nKey("reader.chapterNumber"), k + 1);
  }
}

// The chunks the script detection samples (the first, middle and last), without copying the whole book's text.
std::vector<std::string> detectionChunks(const ReaderChunkList& chunks) {
  if (chunks.empty()) return {};
  std::vector<std::size_t> indices{0, chunks.size() / 2, chunks.size() - 1};
  // The indices never decrease, so equal ones are neighbours and `unique` needs no sort: one chunk
  // gives 0, 0, 0 and is sampled once; two give 0, 1, 1 and are sampled once each.
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<std::string> sampled;
  for (const auto index : indices) sampled.emplace_back(chunks[index]);
  return sampled;
}

// Either sign is enough, whatever the letter case: the media type, or a path such as "art/Map.SVG"
// whose type says something else.
bool isSvg(std::string_view path, std::string_view mediaType) {
  return foundation::asciiLowercased(text::trimWhitespace(mediaType)) == "image/svg+xml" ||
         foundation::asciiLowercased(path).ends_with(".svg");
}

struct OpenedBook {
  EPUBArchive archive;
  EPUBEntryIndex entries;
  EPUBPackage package;
};

// The archive, its entries and its package: what every load of a book file starts from.
EPUBResult<OpenedBook> openBook(const std::filesystem::path& file) {
  auto archive = EPUBArchive::open(file);
  if (!archive) return std::unexpected(archive.error());
  auto entries = archive->indexEntries();
  if (!entries) return std::unexpected(entries.error());
  auto package = readEPUBPackage(*archive, *entries);
  if (!package) return std::unexpected(package.error());
  // The archive and the package are moved out of their results, so nothing may read `archive`,
  // `entries` or `package` after this.
  return OpenedBook{std::move(*archive), std::move(*entries), std::move(*package)};
}

} // namespace

bool EPUBDocumentLoader::isImageItem(std::string_view path, std::string_view mediaType) {
  // SVG goes first because its media type also starts with "image/" and would pass the next test.
  if (isSvg(path, mediaType)) return false;
  if (foundation::asciiLowercased(text::trimWhitespace(mediaType)).starts_with("image/")) return true;
  // With no image media type the file name decides: "pics/Cover.JPG" gives "Cover.JPG", then
  // "jpg", which is known. Cutting the folders off first keeps a dot in a folder's name from being
  // taken for the extension.
  const auto name = path.substr(path.find_last_of('/') == std::string_view::npos ? 0 : path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  // A name that only starts with a dot, such as ".png", has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const auto extension = foundation::asciiLowercased(name.substr(dot + 1));
  for (const auto known : imageExtensions)
    if (extension == known) return true;
  return false;
}

// Builds a one-picture chapter by passing a text of a single placeholder, with the item as its
// only reference, through the same attachEPUBImages that text chapters use. The href is given with
// the package's path, the file it is written in. The file's base name serves as both label and
// title.
std::optional<EPUBDocumentLoader::ImageChapter>
EPUBDocumentLoader::imageChapter(std::string_view href, std::string_view path, std::string_view packagePath,
                                 const EPUBArchive& archive, const EPUBEntryIndex& entries, EPUBImageBudget& budget,
                                 const std::shared_ptr<const EPUBPictureArchive>& pictures) {
  const std::string label = epubBaseName(path);
  auto attached = attachEPUBImages(objectReplacementCharacter, {{std::string(href), label}}, packagePath, &archive,
                                   entries, budget, pictures);
  // Only an untouched placeholder with an image behind it makes a chapter; otherwise the caller
  // skips the spine item.
  if (attached.text != objectReplacementCharacter || attached.images.empty()) return std::nullopt;
  return ImageChapter{epubDisplayTitle(label, ""), std::move(attached.text), std::move(attached.images.front())};
}

EPUBResult<ReaderDocument> EPUBDocumentLoader::loadDocument(const std::filesystem::path& file,
                                                            std::string_view fallbackTitle) {
  // An empty callback means no partial copies and no early stop.
  return streamDocument(file, fallbackTitle, {});
}

EPUBResult<ReaderDocument> EPUBDocumentLoader::streamDocument(const std::filesystem::path& file,
                                                              std::string_view fallbackTitle,
                                                              const PartialDocument& partial) {
  auto book = openBook(file);
  if (!book) return std::unexpected(book.error());
  return buildDocument(book->package, book->archive, book->entries, fallbackTitle,
                       std::make_shared<EPUBPictureArchive>(file), partial);
}

// Loads only as far as the first partial document, unless the sizes in the archive's index suggest
// that the whole book could exceed the text limit. Then the callback lets the load run on, so that
// tooMuchText is reported here and not after an opening has been shown.
EPUBResult<ReaderDocument> EPUBDocumentLoader::loadOpening(const std::filesystem::path& file,
                                                           std::string_view fallbackTitle) {
  auto book = openBook(file);
  if (!book) return std::unexpected(book.error());
  const auto& [archive, entries, package] = *book;
  std::uint64_t declared = 0;
  for (const auto& idref : package.spine) {
    const auto item = package.manifest.find(idref);
    if (item == package.manifest.end()) continue;
    const auto path = resolveEPUBPath(item->second.href, package.packagePath);
    const auto entry = path ? entries.find(*path) : entries.end();
    // Each size is capped at what one chapter may hold, so a single huge declared size cannot
    // decide the sum alone.
    if (entry != entries.end()) declared += std::min(entry->second.declaredSize, chapterBytes);
  }
  const bool mayHoldTooMuch = declared > totalTextBytes;
  // The callback's answer means "go on": false stops at the first partial copy, true reads to the
  // end.
  return buildDocument(package, archive, entries, fallbackTitle, std::make_shared<EPUBPictureArchive>(file),
                       [mayHoldTooMuch](const ReaderDocument&) { return mayHoldTooMuch; });
}

EPUBResult<ReaderDocument> EPUBDocumentLoader::loadDocument(const EPUBArchive& archive,
                                                            std::string_view fallbackTitle) {
  auto entries = archive.indexEntries();
  if (!entries) return std::unexpected(entries.error());
  auto package = readEPUBPackage(archive, *entries);
  if (!package) return std::unexpected(package.error());
  return buildDocument(*package, archive, *entries, fallbackTitle);
}

EPUBResult<ReaderDocument> EPUBDocumentLoader::buildDocument(const EPUBPackage& package, const EPUBArchive& archive,
                                                             const EPUBEntryIndex& entries,
                                                             std::string_view fallbackTitle,
                                                             const std::shared_ptr<const EPUBPictureArchive>& pictures,
                                                             const PartialDocument& partial) {
  ReaderDocument document;
  document.id = foundation::UUID::random();
  document.title = epubDisplayTitle(package.title, fallbackTitle);
  document.pageProgression = package.pageProgression;
  document.languageTag = package.language.value_or("");
  std::uint64_t totalBytes = 0;
  // One budget serves every chapter and image page, so images draw on it in reading order.
  EPUBImageBudget budget;
  const auto navigationTitles = readEPUBNavigationTitles(package, archive, entries);
  std::vector<ChapterTitleSource> titleSources;
  // The navigation's label for the file, else the title found inside it.
  const auto titled = [&](const std::string& path, std::string ownTitle, std::string heading) {
    // The lookup goes through the entry index's key, the form in which the titles are looked up,
    // not the raw path.
    const auto named = navigationTitles.find(EPUBEntryIndex::key(path));
    // Each call adds a source, so `titled` must be called exactly once for each chapter appended,
    // or keepTitlesApartFromTheBook would pair titles with the wrong headings.
    titleSources.push_back({named != navigationTitles.end(), std::move(heading)});
    return named != navigationTitles.end() ? named->second : std::move(ownTitle);
  };

  // The chapters' text goes to a file of the load's own, read back when its pages are shown; held
  // here only where no such file can be written.
  const auto store = ReaderTextStore::open(runtime::AppFolders::caches());
  const auto appendChapter = [&](std::string title, std::string_view text, std::vector<std::string> chunks,
                                 std::vector<std::vector<ReaderInlineImage>> images) {
    // The chapter records the index of its first chunk, so it must be added before its chunks:
    // with 7 chunks already held, it starts at 7.
    document.chapters.push_back({std::move(title), static_cast<std::int64_t>(document.chunks.size())});
    // The chunks run through the chapter's text end to end.
    if (auto mapping = store ? store->store(text) : nullptr) {
      // Each chunk is kept as a range of the stored text: chunks of 900 and 400 bytes lie at
      // offsets 0 and 900.
      std::size_t offset = 0;
      for (const auto& chunk : chunks) {
        document.chunks.pushMapped(mapping, offset, chunk.size());
        offset += chunk.size();
      }
    } else {
      for (auto& chunk : chunks) document.chunks.push_back(std::move(chunk));
    }
    std::move(images.begin(), images.end(), std::back_inserter(document.inlineImagesByChunk));
  };

  // The titles and the script as the chapters read so far (or all of them) tell.
  const auto completed = [&](ReaderDocument& shown, bool complete) {
    // Changes titles in place, which is why a partial copy is completed and not the growing
    // document: later passes must still see the titles as they were found.
    keepTitlesApartFromTheBook(shown.chapters, titleSources, shown.title);
    shown.isComplete = complete;
    shown.supportsChineseConversion = isChineseReaderText(detectionChunks(shown.chunks), package.language);
  };
  // The chunk count at which the next partial copy is due.
  std::size_t nextPartial = firstPartialChunks;
  // False once `partial` asked to stop.
  const auto handOutPartial = [&] {
    if (!partial || document.chunks.size() < nextPartial) return true;
    while (nextPartial <= document.chunks.size()) nextPartial *= partialGrowth;
    auto shown = document;
    completed(shown, false);
    return partial(shown);
  };

  // Spine items past the limit are left out without an error.
  const std::size_t count = std::min(package.spine.size(), spineItems);
  for (std::size_t n = 0; n < count; ++n) {
    // Asked before each item and not after the last, whose result is the finished document. A stop
    // is a success: the chapters so far are returned, marked incomplete.
    if (!handOutPartial()) {
      completed(document, false);
      return document;
    }
    const auto item = package.manifest.find(package.spine[n]);
    // A spine entry that the manifest lacks, or whose path does not resolve, is passed over; a
    // chapter that cannot be read ends the load.
    if (item == package.manifest.end()) continue;
    const auto path = resolveEPUBPath(item->second.href, package.packagePath);
    if (!path) continue;

    if (isImageItem(*path, item->second.mediaType)) {
      auto chapter = imageChapter(item->second.href, *path, package.packagePath, archive, entries, budget, pictures);
      if (!chapter) continue;
      appendChapter(titled(*path, std::move(chapter->title), {}), {}, {std::move(chapter->chunk)},
                    {{std::move(chapter->image)}});
      continue;
    }

    // Said as what it is: the book's file and its text may be long, one chapter file may not.
    const auto entry = entries.find(*path);
    // The declared size refuses an oversized chapter before its bytes are read; the limit given to
    // readEntry covers what is actually read.
    if (entry != entries.end() && entry->second.declaredSize > chapterBytes)
      return epubFailure(ReaderDocumentError::chapterTooLarge);
    auto bytes = archive.readEntry(*path, entries, chapterBytes);
    // The archive's fileTooLarge here concerns one entry, so it is renamed to avoid blaming the
    // whole book.
    if (!bytes && bytes.error() == EPUBLoadFailure{ReaderDocumentError::fileTooLarge})
      return epubFailure(ReaderDocumentError::chapterTooLarge);
    if (!bytes) return std::unexpected(bytes.error());
    auto content = epubChapterContent(*bytes, epubBaseName(*path));
    auto attached = attachEPUBImages(content.text, content.imageReferences, *path, &archive, entries, budget, pictures);
    auto chunks = ReaderDocument::splitIntoChunks(attached.text);
    // A page without chunks must leave before `titled` runs, or its title source would have no
    // chapter.
    if (chunks.empty()) continue;
    // Counts the text after images are attached, not the markup; image pages add nothing. A total
    // equal to the limit still passes.
    totalBytes += attached.text.size();
    if (totalBytes > totalTextBytes) return epubFailure(ReaderDocumentError::tooMuchText);
    // Must come before the call below, which moves `chunks` away.
    auto images = epubImagesByChunk(chunks, attached.images);
    appendChapter(titled(*path, std::move(content.title), std::move(content.heading)), attached.text,
                  std::move(chunks), std::move(images));
  }

  // Reached when every spine item was skipped or gave no chunks.
  if (document.chunks.empty()) return epubFailure(ReaderDocumentError::noReadableText);
  completed(document, true);
  return document;
}

} // namespace reader
