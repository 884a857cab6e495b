#pragma once
// The book of one text reader screen: loaded as a series of document
// snapshots (more chunks of the same load, or a new load), its load error,
// and its text, title and chapter titles in the Chinese script the reader
// chose. Main thread.
#include <sigc++/signal.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderDocumentStream.h"
#include "reader/textreader/ReaderScriptConversion.h"
#include "reader/textreader/TextReaderInputs.h"
#include "reader/textreader/TextReaderLiveSettings.h"
#include "runtime/LifetimeToken.h"

namespace reader {

class TextReaderLoading {
public:
  // How the shown document changed.
  enum class Change {
    given,    // a document source, taken at once
    opened,   // the first snapshot of a load
    replaced, // a snapshot of another load
    grew,     // more chunks of the same load
    finished, // the load ended
    failed,   // the load ended without a book
  };

  TextReaderLoading(const TextReaderInputs& inputs, const TextReaderLiveSettings& settings);
  ~TextReaderLoading();
  TextReaderLoading(const TextReaderLoading&) = delete;
  TextReaderLoading& operator=(const TextReaderLoading&) = delete;

  // Starts loading the source.
  void start();
  void applyDocument(ReaderDocument snapshot);

  const std::optional<ReaderDocument>& document() const { return shownDocument; }
  // The book's pages run from right to left (whatever the app's language).
  bool readsRightToLeft() const { return shownDocument && shownDocument->readsRightToLeft(); }
  const std::optional<std::string>& errorMessage() const { return loadError; }
  std::string sourceKey() const { return inputs.source.sourceKey(inputs.sourceIdentifier); }
  std::string bookmarkKey() const { return sourceKey() + "#" + inputs.archiveEntryPath.value_or(""); }
  // Where reading resumes once the book is in.
  const std::optional<ReaderReadingProgress>& initialProgress() const { return inputs.initialProgress; }
  std::int64_t chunkCount() const;
  // UTF-16 units of a chunk as stored (0 outside the book).
  std::int64_t chunkLength(std::int64_t chunk) const;
  // The chunk opens with its chapter's title.
  bool firstLineIsChapterTitle(std::int64_t chunk) const;

  // The chunk in the script the reader chose (unchanged for books without conversion).
  std::shared_ptr<const std::string> scriptConvertedText(std::int64_t chunk);
  // The book's title and chapter titles in the script shown (as stored for books without conversion).
  std::string shownBookTitle() const;
  const std::vector<ReaderNavigationChapter>& shownChapters() const;
  // Chunks converted so far, shared with find and read-aloud.
  ReaderScriptConversionCache& scriptCache() { return conversions; }

  // The previous chunk count goes with `grew`.
  sigc::signal<void(Change, std::size_t previousChunkCount)> documentChanged;

private:
  void finish(std::optional<std::string> failure);

  const TextReaderInputs& inputs;
  const TextReaderLiveSettings& settings;
  ReaderScriptConversionCache conversions;
  std::unique_ptr<ReaderDocumentStream> loadStream;
  std::optional<ReaderDocument> shownDocument;
  std::optional<std::string> loadError;
  // The chapter titles converted for one document and script, and the
  // titles they were converted from.
  struct ShownChapters {
    std::string document;
    ReaderScriptVariant script = ReaderScriptVariant::simplified;
    std::vector<ReaderNavigationChapter> stored;
    std::vector<ReaderNavigationChapter> chapters;
  };
  mutable std::optional<ShownChapters> shownChapterTitles;
  runtime::LifetimeToken lifetime;
};

} // namespace reader
