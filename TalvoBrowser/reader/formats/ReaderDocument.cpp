#include "reader/formats/ReaderDocument.h"

#include "reader/text/Unicode.h"

#include "language/AppLanguage.h"
#include "language/LocalizationKey.h"

namespace reader {

std::string_view localizationKey(ReaderDocumentError error) {
  switch (error) {
  case ReaderDocumentError::fileTooLarge: return l10nKey("reader.fileTooLarge");
  case ReaderDocumentError::noReadableText: return l10nKey("reader.noReadableText");
  case ReaderDocumentError::noTextEntries: return l10nKey("reader.noTextEntries");
  case ReaderDocumentError::invalidArchive: return l10nKey("reader.invalidArchive");
  case ReaderDocumentError::tooManyFiles: return l10nKey("reader.tooManyFiles");
  case ReaderDocumentError::tooMuchText: return l10nKey("reader.tooMuchText");
  case ReaderDocumentError::chapterTooLarge: return l10nKey("reader.chapterTooLarge");
  }
  return l10nKey("reader.invalidArchive");
}

std::string localizedDescription(ReaderDocumentError error) { return AppLanguage::localized(localizationKey(error)); }

foundation::Json jsonEncode(const foundation::JsonEncoder& encoder, const ReaderReadingProgress& progress) {
  auto object = encoder.object();
  object.encodeIfPresent("archiveEntryPath", progress.archiveEntryPath);
  object.encode("chunkIndex", progress.chunkIndex);
  object.encode("totalChunks", progress.totalChunks);
  object.encode("updatedAt", progress.updatedAt);
  object.encodeIfPresent("characterOffset", progress.characterOffset);
  return object.take();
}

ReaderReadingProgress jsonDecode(const foundation::JsonDecoder& decoder, std::type_identity<ReaderReadingProgress>) {
  ReaderReadingProgress progress;
  progress.archiveEntryPath = decoder.decodeIfPresent<std::string>("archiveEntryPath");
  progress.chunkIndex = decoder.decode<std::int64_t>("chunkIndex");
  progress.totalChunks = decoder.decode<std::int64_t>("totalChunks");
  progress.updatedAt = decoder.decode<foundation::Date>("updatedAt");
  progress.characterOffset = decoder.decodeIfPresent<std::int64_t>("characterOffset");
  return progress;
}

std::string ArchiveTextEntry::cacheKey() const {
  return fmt::format("{}\n{}\n{}\n{}", index, path, size,
                     checksum ? std::to_string(*checksum) : std::string("no-checksum"));
}

const std::vector<ReaderInlineImage>& ReaderDocument::inlineImages(std::int64_t chunk) const {
  static const std::vector<ReaderInlineImage> none;
  if (chunk < 0 || static_cast<std::size_t>(chunk) >= inlineImagesByChunk.size()) return none;
  return inlineImagesByChunk[static_cast<std::size_t>(chunk)];
}

bool ReaderDocument::readsRightToLeft() const {
  if (pageProgression != ReaderPageProgression::unstated) return pageProgression == ReaderPageProgression::rightToLeft;
  // Far enough for a title page of numbers and marks, short enough to cost nothing.
  constexpr std::size_t searchedBytes = 65'536;
  std::size_t searched = 0;
  for (std::size_t k = 0; k < chunks.size() && searched < searchedBytes; ++k) {
    const std::string_view chunk = chunks[k];
    if (const auto rightToLeft = text::firstStrongIsRightToLeft(chunk, searchedBytes - searched)) return *rightToLeft;
    searched += chunk.size();
  }
  return false;
}

} // namespace reader
