/*
 * Turns position changes into delayed writes: each change restarts a timer, and when it runs out
 * the chunk, offset and chunk total go to the onProgressChange callback. A failure is kept as text
 * and announced through errorChanged until it is cleared.
 */
#include "reader/textreader/TextReaderProgressSaving.h"

#include "foundation/Date.h"

namespace reader {

TextReaderProgressSaving::TextReaderProgressSaving(Parts parts)
    : inputs(parts.inputs), loading(parts.loading), pagination(parts.pagination) {
  positionWatch = parts.pagination.positionChanged.connect([this] { scheduleProgressSave(); });
}

// Ends the guard, so a timer that still fires cannot reach the destroyed object.
TextReaderProgressSaving::~TextReaderProgressSaving() { lifetime.end(); }

void TextReaderProgressSaving::scheduleProgressSave() {
  if (!inputs.onProgressChange) return;
  // Replacing the handle cancels the pending save: one save per burst.
  progressSaveTask = runtime::runAfter(progressSaveDelay, lifetime.guard([this] { saveProgressNow(); }));
}

void TextReaderProgressSaving::saveProgressNow() {
  // A direct call replaces the delayed save, so the same position is not written twice.
  progressSaveTask.cancel();
  const auto& shownDocument = loading.document();
  // A book still loading has no final chunk count yet.
  if (!shownDocument || !shownDocument->isComplete || shownDocument->chunks.empty() || !inputs.onProgressChange) return;
  ReaderReadingProgress progress;
  progress.archiveEntryPath = inputs.archiveEntryPath;
  progress.chunkIndex = pagination.currentChunkIndex();
  progress.totalChunks = static_cast<std::int64_t>(shownDocument->chunks.size());
  progress.updatedAt = foundation::Date::now();
  progress.characterOffset = pagination.spreadStartOffset();
  auto saved = inputs.onProgressChange(progress);
  if (saved) return;
  // Stays until clearProgressSaveError runs; a later successful save does not remove it.
  saveError = saved.error();
  errorChanged.emit();
}

void TextReaderProgressSaving::clearProgressSaveError() {
  if (!saveError) return;
  saveError.reset();
  errorChanged.emit();
}

} // namespace reader
