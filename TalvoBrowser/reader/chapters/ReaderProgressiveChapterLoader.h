#pragma once
// Turns one decoded text into a series of documents with one id: partial
// documents cut at chapter starts, in batches of 20 chapters, once two scans
// of growing prefixes agree on their headings, then the complete document.
// Prefixes are scanned only at the start of a long text, for its first
// pages; then the whole text is detected once, and once first pages were
// shown, the complete document follows without further batches.
// A heading once shown is never taken back. A known text shows its cached
// chapters at once.
#include "reader/chapters/ReaderChapterDetector.h"
#include "reader/formats/ReaderDocument.h"
#include "reader/formats/ReaderLoadError.h"
#include "runtime/Cancellable.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reader {

struct ReaderProgressiveChapterLoader {
  // Headings carry UTF-16 offsets, which mean the same place in every prefix.
  using HeadingSnapshot = ReaderChapterDetector::Heading;

  static constexpr std::int64_t windowStep = 262'144;
  // Prefixes up to this many UTF-16 units are scanned; a longer text goes on
  // to the one detection of the whole (rescanning ever longer prefixes would
  // cost several detections of the whole).
  static constexpr std::int64_t scannedPrefixLimit = 4 * windowStep;
  static constexpr std::int64_t batchSize = 20;

  // Runs on the caller's (worker) thread; `deliver` is called there, in order.
  // Ends with `cancelled` once the token is noticed, or noReadableText.
  static std::expected<void, ReaderLoadError> load(std::string_view text, const std::string& title,
                                                   const foundation::UUID& id,
                                                   const std::optional<std::string>& sourceKey,
                                                   const std::function<void(ReaderDocument)>& deliver,
                                                   const runtime::Cancellable& cancellable = {});

  static std::vector<HeadingSnapshot> commonPrefix(const std::vector<HeadingSnapshot>& a,
                                                   const std::vector<HeadingSnapshot>& b);
  static std::vector<HeadingSnapshot> merge(const std::vector<HeadingSnapshot>& final,
                                            const std::vector<HeadingSnapshot>& published);
  // 1 when the assembly will put an opening chapter before the first heading.
  static std::int64_t leadingChapterCount(const std::vector<HeadingSnapshot>& headings, std::string_view text);
};

} // namespace reader
