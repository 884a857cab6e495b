// Loading a book as snapshots and showing it in the chosen Chinese script.
#include "reader/textreader/TextReaderLoading.h"

#include <algorithm>

#include "foundation/AsciiText.h"

#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace reader {

namespace {

// UTF-16 units of UTF-8 text: one per scalar, two above U+FFFF.
std::int64_t storedUtf16Length(std::string_view text) {
  // Counts lead bytes and skips continuation bytes (10xxxxxx). "é" is C3 A9 and gives 1; U+1F600
  // is F0 9F 98 80 and gives 2, its surrogate pair.
  std::int64_t units = 0;
  for (const unsigned char byte : text) {
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

std::string_view trimmedTitle(std::string_view text) {
  return foundation::trimmingCharacters(text, foundation::asciiWhiteSpace);
}

} // namespace

// Both arguments are kept by reference, so they must outlive this object; the model declares them
// before it.
TextReaderLoading::TextReaderLoading(const TextReaderInputs& readerInputs, const TextReaderLiveSettings& liveSettings)
    : inputs(readerInputs), settings(liveSettings) {}

// Ends the token guarding the stream's handlers while the members still exist, since both handlers
// capture this.
TextReaderLoading::~TextReaderLoading() { lifetime.end(); }

void TextReaderLoading::start() {
  loadError.reset();
  // The transforms are made on a worker while the book loads, so the first
  // page of a Chinese book does not wait for them.
  ReaderScriptTransforms::shared();
  const auto& source = inputs.source;
  if (source.kind == TextReaderSource::Kind::document) {
    // A ready document needs no stream: `given` is its sole announcement, with no `finished` after
    // it.
    shownDocument = *source.document;
    documentChanged.emit(Change::given, 0);
    return;
  }
  // An EPUB's own failure text outlives the generic load error it travels as.
  auto epubFailure = std::make_shared<std::optional<EPUBLoadFailure>>();
  ReaderDocumentStream::Handlers handlers{
      .onDocument = lifetime.guard([this](ReaderDocument snapshot) { applyDocument(std::move(snapshot)); }),
      .onFinished = lifetime.guard([this, epubFailure](std::optional<ReaderLoadError> error) {
        // The EPUB's own failure is checked first because the generic error arrives together with
        // it. A cancelled load ends as finished without a failure, so chunks already shown stay on
        // screen.
        if (*epubFailure) return finish(epubFailure->value().localizedDescription());
        if (error && error->kind != ReaderLoadError::Kind::cancelled) return finish(error->localizedDescription());
        finish(std::nullopt);
      }),
  };
  switch (source.kind) {
  case TextReaderSource::Kind::file:
    loadStream = ReaderDocumentStream::file(source.url, source.title, std::move(handlers));
    break;
  case TextReaderSource::Kind::epub:
    // The job holds its own copies of the url and title and shares just epubFailure with the
    // finish handler, so it touches no member of this object from the worker.
    loadStream = ReaderDocumentStream::run(
        [url = source.url, title = source.title,
         epubFailure](const ReaderDocumentStream::Sink& sink) -> std::expected<void, ReaderLoadError> {
          // A long book shows its opening pages while the rest is decoded.
          auto loaded = EPUBDocumentLoader::streamDocument(url, title, [&sink](const ReaderDocument& partial) {
            if (sink.cancellable.isCancelled()) return false;
            sink.deliver(partial);
            return true;
          });
          // Cancellation is tested before the result, so a load cut short is reported as cancelled
          // and leaves no EPUB failure behind.
          if (sink.cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
          if (!loaded) {
            *epubFailure = loaded.error();
            return std::unexpected(ReaderLoadError::archiveLibrary(loaded.error().raw()));
          }
          sink.deliver(std::move(*loaded));
          return {};
        },
        std::move(handlers));
    break;
  case TextReaderSource::Kind::archive:
    loadStream = source.archiveFormat == ReaderArchiveFormat::zip
                     ? ZipTextArchive::loadStream(source.url, source.entry, std::move(handlers))
                     : RarTextArchive::loadStream(source.url, source.entry, std::move(handlers));
    break;
  case TextReaderSource::Kind::document: break;
  }
}

void TextReaderLoading::finish(std::optional<std::string> failure) {
  if (!failure) {
    documentChanged.emit(Change::finished, 0);
    return;
  }
  // A failed load drops even the chunks already shown. Document and error are both settled before
  // the signal, so listeners find no book and the message in place.
  shownDocument.reset();
  loadError = std::move(failure);
  documentChanged.emit(Change::failed, 0);
}

// Sorts each snapshot by document id and chunk count. With 3 chunks shown, a snapshot of 8 with
// the same id is `grew` with 3 as the previous count; an equal count is `grew` too. The same id
// with fewer chunks, or another id, is `replaced`.
void TextReaderLoading::applyDocument(ReaderDocument snapshot) {
  const auto count = static_cast<std::int64_t>(snapshot.chunks.size());
  if (shownDocument && shownDocument->id == snapshot.id && snapshot.chunks.size() >= shownDocument->chunks.size()) {
    // More of the same load: the chunks already shown stay as they are.
    const auto previousCount = shownDocument->chunks.size();
    shownDocument = std::move(snapshot);
    documentChanged.emit(Change::grew, previousCount);
    return;
  }
  // With progress saved at chunk 12, a partial snapshot of 10 chunks is dropped without a signal;
  // a complete one of 10 chunks is opened.
  if (!shownDocument) {
    // The saved chunk is not decoded yet; a later snapshot brings it. A
    // complete one that still lacks it opens its last chunk instead.
    if (inputs.initialProgress && inputs.initialProgress->chunkIndex >= count && !snapshot.isComplete) return;
    shownDocument = std::move(snapshot);
    documentChanged.emit(Change::opened, 0);
  } else {
    // The saved position holds back just the first snapshot; a replacement is shown at once,
    // whatever its length.
    shownDocument = std::move(snapshot);
    documentChanged.emit(Change::replaced, 0);
  }
}

std::int64_t TextReaderLoading::chunkCount() const {
  return shownDocument ? static_cast<std::int64_t>(shownDocument->chunks.size()) : 0;
}

std::int64_t TextReaderLoading::chunkLength(std::int64_t chunk) const {
  if (chunk < 0 || chunk >= chunkCount()) return 0;
  return storedUtf16Length(shownDocument->chunks[static_cast<std::size_t>(chunk)]);
}

// Needs a shown document, as the chapters are read without a check. If several chapters start in
// this chunk, the first one listed is compared.
bool TextReaderLoading::firstLineIsChapterTitle(std::int64_t chunk) const {
  const auto& chapters = shownDocument->chapters;
  const auto chapter = std::ranges::find_if(chapters, [&](const auto& c) { return c.chunkIndex == chunk; });
  if (chapter == chapters.end()) return false;
  const std::string_view text = shownDocument->chunks[static_cast<std::size_t>(chunk)];
  // The character set finds single-byte line ends; the separators in the loop take several UTF-8
  // bytes and need a string search. A missing one gives npos, the largest size, so min ignores it,
  // and with no line end the whole chunk is the first line. " Chapter 1 \r\nIt rained" ends at 11
  // and, once trimmed, matches the title "CHAPTER 1".
  std::size_t end = text.find_first_of("\n\v\f\r");
  for (const std::string_view separator : {"\u0085", "\u2028", "\u2029"}) end = std::min(end, text.find(separator));
  return foundation::equalsIgnoringAsciiCase(trimmedTitle(text.substr(0, end)), trimmedTitle(chapter->title));
}

std::string TextReaderLoading::shownBookTitle() const {
  if (!shownDocument) return inputs.source.title;
  if (!shownDocument->supportsChineseConversion) return shownDocument->title;
  auto converted = ReaderScriptTransforms::shared().convert(shownDocument->title, settings.scriptVariant());
  // When the conversion yields nothing, the title is shown as stored.
  return converted ? std::move(*converted) : shownDocument->title;
}

const std::vector<ReaderNavigationChapter>& TextReaderLoading::shownChapters() const {
  // Gives the returned reference something lasting to point at while there is no book.
  static const std::vector<ReaderNavigationChapter> none;
  if (!shownDocument) return none;
  if (!shownDocument->supportsChineseConversion) return shownDocument->chapters;
  const auto& stored = shownDocument->chapters;
  const auto script = settings.scriptVariant();
  const auto document = shownDocument->id.uuidString();
  // The result is a reference into this cache. A later call may append to it or rebuild it, so
  // callers should not hold on to it or its elements.
  auto& kept = shownChapterTitles;
  const bool sameLoad = kept && kept->document == document && kept->script == script;
  // For the same document and script, an equal number of chapters counts as unchanged and skips
  // the comparison of titles.
  if (sameLoad && kept->stored.size() == stored.size()) return kept->chapters;
  // A growing load appends chapters: only the new titles are converted, with
  // the process's transform (making one costs tens of milliseconds).
  std::size_t from = 0;
  // The earlier chapters must still match as stored for their converted titles to be kept. With 3
  // kept and 5 stored, from becomes 3 and indexes 3 and 4 are converted. Another document or
  // script, a shorter list or an altered chapter empties the cache and starts at 0.
  if (sameLoad && kept->stored.size() < stored.size() &&
      std::equal(kept->stored.begin(), kept->stored.end(), stored.begin()))
    from = kept->stored.size();
  else
    kept = ShownChapters{document, script, {}, {}};
  auto& transforms = ReaderScriptTransforms::shared();
  for (std::size_t i = from; i < stored.size(); ++i) {
    auto chapter = stored[i];
    // A chapter whose title cannot be converted is still added, so positions in the shown list
    // match those in the stored one.
    if (auto converted = transforms.convert(chapter.title, script)) chapter.title = std::move(*converted);
    kept->chapters.push_back(std::move(chapter));
  }
  // The unconverted chapters are remembered, because the next growth is compared with stored
  // titles, not shown ones.
  kept->stored.insert(kept->stored.end(), stored.begin() + static_cast<std::ptrdiff_t>(from), stored.end());
  return kept->chapters;
}

std::shared_ptr<const std::string> TextReaderLoading::scriptConvertedText(std::int64_t chunk) {
  // An index outside the book gives an empty string rather than a null pointer.
  if (chunk < 0 || chunk >= chunkCount()) return std::make_shared<const std::string>();
  const auto& original = shownDocument->chunks.shared(static_cast<std::size_t>(chunk));
  if (!shownDocument->supportsChineseConversion) return original;
  return conversions.text(shownDocument->id, chunk, settings.scriptVariant(), original);
}

} // namespace reader
