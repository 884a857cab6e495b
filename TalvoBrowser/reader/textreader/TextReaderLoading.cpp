// Loading a book as snapshots, taking each into the screen, restoring the
// saved position and showing the chosen Chinese script.
#include "reader/textreader/TextReaderModel.h"

#include <algorithm>

#include "reader/formats/RarTextArchive.h"
#include "reader/formats/ZipTextArchive.h"
#include "reader/formats/epub/EPUBDocumentLoader.h"

namespace reader {

namespace {

// UTF-16 units of UTF-8 text: one per scalar, two above U+FFFF.
std::int64_t utf16Length(std::string_view text) {
  std::int64_t units = 0;
  for (const unsigned char byte : text) {
    if ((byte & 0xC0) == 0x80) continue;
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

} // namespace

void TextReaderModel::startLoading() {
  loadError.reset();
  const auto& source = inputs.source;
  if (source.kind == TextReaderSource::Kind::document) {
    shownDocument = *source.document;
    restoreInitialPosition(*shownDocument);
    refreshPaginationSoon();
    changed.emit();
    return;
  }
  // An EPUB's own failure text outlives the generic load error it travels as.
  auto epubFailure = std::make_shared<std::optional<EPUBLoadFailure>>();
  ReaderDocumentStream::Handlers handlers{
      .onDocument = lifetime.guard([this](ReaderDocument snapshot) { applyDocument(std::move(snapshot)); }),
      .onFinished = lifetime.guard([this, epubFailure](std::optional<ReaderLoadError> error) {
        if (*epubFailure) return finishLoading(epubFailure->value().localizedDescription());
        if (error && error->kind != ReaderLoadError::Kind::cancelled) return finishLoading(error->localizedDescription());
        finishLoading(std::nullopt);
      }),
  };
  switch (source.kind) {
  case TextReaderSource::Kind::file:
    loadStream = ReaderDocumentStream::file(source.url, source.title, std::move(handlers));
    break;
  case TextReaderSource::Kind::epub:
    loadStream = ReaderDocumentStream::run(
        [url = source.url, title = source.title, epubFailure](const ReaderDocumentStream::Sink& sink)
            -> std::expected<void, ReaderLoadError> {
          auto loaded = EPUBDocumentLoader::loadDocument(url, title);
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

void TextReaderModel::finishLoading(std::optional<std::string> failure) {
  if (!failure) {
    changed.emit();
    return;
  }
  shownDocument.reset();
  pagesNow.clear();
  nextChunkPages.clear();
  ready = false;
  loadError = std::move(failure);
  changed.emit();
}

void TextReaderModel::applyDocument(ReaderDocument snapshot) {
  const auto count = static_cast<std::int64_t>(snapshot.chunks.size());
  if (shownDocument && shownDocument->id == snapshot.id &&
      snapshot.chunks.size() >= shownDocument->chunks.size()) {
    // More of the same load: the chunks already shown stay as they are.
    const auto previousCount = shownDocument->chunks.size();
    shownDocument = std::move(snapshot);
    chunkIndex = std::min(chunkIndex, std::max<std::int64_t>(count - 1, 0));
    changed.emit();
    documentGrew(previousCount);
    return;
  }
  if (!shownDocument) {
    // The saved chunk is not decoded yet; a later snapshot brings it. A
    // complete one that still lacks it opens its last chunk instead.
    if (inputs.initialProgress && inputs.initialProgress->chunkIndex >= count && !snapshot.isComplete) return;
    shownDocument = std::move(snapshot);
    restoreInitialPosition(*shownDocument);
  } else {
    shownDocument = std::move(snapshot);
    chunkIndex = std::min(chunkIndex, std::max<std::int64_t>(count - 1, 0));
    ready = false;
  }
  pagesNow.clear();
  nextChunkPages.clear();
  refreshPaginationSoon();
  changed.emit();
  refreshFindAfterDocumentChange();
}

void TextReaderModel::restoreInitialPosition(const ReaderDocument& document) {
  layoutAnchor.clear();
  const auto count = static_cast<std::int64_t>(document.chunks.size());
  const auto saved = inputs.initialProgress;
  chunkIndex = std::clamp<std::int64_t>(saved ? saved->chunkIndex : 0, 0, std::max<std::int64_t>(count - 1, 0));
  const std::int64_t offset = std::max<std::int64_t>(saved ? saved->characterOffset.value_or(0) : 0, 0);
  // A file that shrank since the save keeps the position inside its chunk.
  characterOffset = count > 0 ? std::min(offset, chunkLength(chunkIndex)) : 0;
  pendingPageIndex.reset();
  ready = false;
}

std::int64_t TextReaderModel::chunkCount() const {
  return shownDocument ? static_cast<std::int64_t>(shownDocument->chunks.size()) : 0;
}

std::int64_t TextReaderModel::chunkLength(std::int64_t chunk) {
  if (chunk < 0 || chunk >= chunkCount()) return 0;
  return utf16Length(shownDocument->chunks[static_cast<std::size_t>(chunk)]);
}

ReaderScriptVariant TextReaderModel::scriptVariant() const {
  return stored.usesTraditionalChinese ? ReaderScriptVariant::traditional : ReaderScriptVariant::simplified;
}

std::string TextReaderModel::shownBookTitle() const {
  if (!shownDocument) return inputs.source.title;
  if (!shownDocument->supportsChineseConversion) return shownDocument->title;
  auto converted = ReaderScriptTransforms::shared().convert(shownDocument->title, scriptVariant());
  return converted ? std::move(*converted) : shownDocument->title;
}

const std::vector<ReaderNavigationChapter>& TextReaderModel::shownChapters() const {
  static const std::vector<ReaderNavigationChapter> none;
  if (!shownDocument) return none;
  if (!shownDocument->supportsChineseConversion) return shownDocument->chapters;
  const auto& stored = shownDocument->chapters;
  const auto script = scriptVariant();
  const auto document = shownDocument->id.uuidString();
  auto& kept = shownChapterTitles;
  if (kept && kept->document == document && kept->count == stored.size() && kept->script == script)
    return kept->chapters;
  // Converted once per book, script and length of the list: the chrome asks on every change.
  auto convert = ReaderScriptTransforms::shared().makeConverter(script);
  ShownChapters made{document, stored.size(), script, stored};
  for (auto& chapter : made.chapters)
    if (auto converted = convert(chapter.title)) chapter.title = std::move(*converted);
  kept = std::move(made);
  return kept->chapters;
}

std::shared_ptr<const std::string> TextReaderModel::scriptConvertedText(std::int64_t chunk) {
  if (chunk < 0 || chunk >= chunkCount()) return std::make_shared<const std::string>();
  const auto& original = shownDocument->chunks.shared(static_cast<std::size_t>(chunk));
  if (!shownDocument->supportsChineseConversion) return original;
  return scriptCache.text(shownDocument->id, chunk, scriptVariant(), original);
}

} // namespace reader
