#pragma once
// The fixed values of translation runs, in one place.
#include <chrono>

struct WebTranslationRunTiming {
  // Work items asked for per batch.
  int batchSize = 12;
  std::chrono::milliseconds pauseAfterBatch{120};
  std::chrono::milliseconds pauseAfterEmptyBatch{250};
  // Time allowed, from the begin, before anything is shown while the page still reports text.
  std::chrono::milliseconds firstResultDeadline{20000};
  // Empty batches in a row that end a run when the page reports nothing more.
  int emptyBatchLimit = 6;
  // What a paragraph run asks the page for.
  int maximumParagraphs = 120;
  int maximumParagraphCharacters = 30000;
};

// Error keys a run leaves in its page's state.
struct WebTranslationErrorKeys {
  static constexpr const char* failed = "translation.error.failed";
  // No request reached either service (no connection, refused, timed out).
  static constexpr const char* unreachable = "translation.error.unreachable";
  static constexpr const char* noText = "translation.error.noText";
  static constexpr const char* pageChanged = "translation.error.pageChanged";
};
