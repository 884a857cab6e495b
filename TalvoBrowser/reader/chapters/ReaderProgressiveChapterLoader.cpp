/*
 * Delivers one text as a series of growing documents and ends with the complete one. Load::run()
 * starts from cached headings if there are any, scans growing prefixes, and publishes batches of
 * chapters on which two successive scans agree. It then detects headings in the whole text and
 * merges them with what was already shown. The list of published headings links these steps: each
 * later batch must begin with it and continues after it. Without a source key the same path runs
 * with no cache.
 */
#include "reader/chapters/ReaderProgressiveChapterLoader.h"

#include "reader/chapters/ReaderChapterIndexCache.h"
#include "reader/chapters/ReaderProgressiveAssembly.h"
#include "reader/formats/ChineseTextDetection.h"
#include "reader/layout/ReaderPrefaceTitle.h"
#include "reader/text/Unicode.h"
#include "reader/text/Utf16ByteIndex.h"

#include <algorithm>
#include <chrono>
#include <future>

namespace reader {
namespace {

using Snapshot = ReaderProgressiveChapterLoader::HeadingSnapshot;
using Loader = ReaderProgressiveChapterLoader;
constexpr std::size_t chineseSampleCharacters = 4000;

bool startsWith(const std::vector<Snapshot>& list, const std::vector<Snapshot>& head) {
  return head.size() <= list.size() && std::equal(head.begin(), head.end(), list.begin());
}

// A count beyond the end gives the whole list.
std::vector<Snapshot> firstOf(const std::vector<Snapshot>& list, std::size_t n) {
  return {list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(n, list.size()))};
}

// One load's state: everything lives for one call.
class Load {
public:
  Load(std::string_view text, const std::string& title, const foundation::UUID& id,
       const std::optional<std::string>& sourceKey, const std::function<void(ReaderDocument)>& deliver,
       const runtime::Cancellable& cancellable)
      : text(text), title(title), id(id), deliver(deliver), cancellable(cancellable), sourceKey(sourceKey),
        // The digest of a long book takes a while: it runs beside the rest of the start.
        digest(sourceKey ? std::async(std::launch::async, [text] { return ReaderChapterIndexCache::textDigest(text); })
                         : std::future<std::string>()),
        index(text), assembly(text, title, index) {
    length = index.utf16Length();
    chinese = isDominantlyChinese(text.substr(0, text::advanceGraphemes(text, 0, chineseSampleCharacters)));
  }

  std::expected<void, ReaderLoadError> run() {
    // While the digest is still being made, the first scan pass runs ahead;
    // it is used only when the scan starts at that same prefix.
    std::optional<std::vector<Snapshot>> firstPass;
    // The future is valid only when a source key was given, so the key can be dereferenced in this
    // block.
    if (digest.valid()) {
      // A text no longer than one window never enters the scan loop, so a pass made ahead would be
      // wasted.
      if (length > Loader::windowStep && digest.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        firstPass = detect(Loader::windowStep);
      key = ReaderChapterIndexCache::Key{*sourceKey, length, digest.get()};
    }
    std::optional<ReaderChapterIndexCache::Loaded> cached;
    if (key) cached = ReaderChapterIndexCache::loadHeadings(*key, text);
    std::vector<Snapshot> known = cached ? cached->headings : std::vector<Snapshot>{};
    const std::int64_t lastKnown = known.empty() ? 0 : known.back().start;
    // Scanning resumes one window past the last cached heading: a heading at 300000 gives 562144,
    // while no cache gives 262144.
    std::int64_t scanEnd = std::min(std::max(lastKnown + Loader::windowStep, Loader::windowStep), length);

    if (cached && cached->isComplete) {
      if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
      return deliverDocument(known, length, true);
    }
    // A partial record is shown as one document, cut at the last batch boundary it reaches. With
    // 45 headings and no opening chapter, first is 20 and i is 20 + 20 * (24 / 20) = 40, so
    // headings 0 to 39 are shown and the text stops where heading 40 starts.
    if (cached) {
      const auto n = static_cast<std::int64_t>(known.size());
      const std::int64_t lastIndex = std::max<std::int64_t>(n - 1, 0);
      const std::int64_t first =
          std::max<std::int64_t>(Loader::batchSize - Loader::leadingChapterCount(known, text), 1);
      if (lastIndex >= first) {
        const std::int64_t i = first + Loader::batchSize * ((lastIndex - first) / Loader::batchSize);
        if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
        auto part = firstOf(known, static_cast<std::size_t>(i));
        if (auto delivered = deliverDocument(part, clamp(known[static_cast<std::size_t>(i)].start), false); !delivered)
          return delivered;
        published = std::move(part);
      }
    }

    // Without a cache, a very long text is scanned up to 262144, 524288 and 1048576 units; the
    // next end, 2097152, is over the limit. Cancellation also leaves the loop and is reported just
    // below it.
    while (scanEnd < length && scanEnd <= Loader::scannedPrefixLimit && !cancellable.isCancelled()) {
      const auto found = firstPass && scanEnd == Loader::windowStep ? std::move(*firstPass) : detect(scanEnd);
      firstPass.reset();
      // The first scan without cached headings has nothing to be compared with, so it publishes
      // nothing.
      if (!known.empty()) {
        // More text can change what a scan finds, so a heading counts as stable only when the
        // previous list, cached or scanned, has it in the same position.
        const auto stable = Loader::commonPrefix(known, found);
        // If the stable list no longer begins with what was shown, this round is skipped, since
        // delivering it would take headings back.
        if (startsWith(stable, published)) {
          if (auto delivered = deliverBatches(stable); !delivered) return delivered;
        }
      }
      known = found;
      scanEnd = std::min(std::max(scanEnd + Loader::windowStep, 2 * scanEnd), length);
    }

    if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
    const auto final = ReaderDocument::headings(text, key);
    // Once the first pages are out, the rest comes at once as the complete book.
    if (!published.empty()) {
      const auto merged = Loader::merge(final, published);
      // Saved before the cancellation check, so a finished detection is kept for the next opening
      // even if this load is cancelled.
      if (key) ReaderChapterIndexCache::saveComplete(merged, *key, text);
      if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
      return deliverDocument(merged, length, true);
    }
    // The complete record is written next: the batches from here on need no partial one.
    if (!known.empty()) {
      const auto stable = Loader::commonPrefix(known, final);
      if (startsWith(stable, published)) {
        if (auto delivered = deliverBatches(stable, false); !delivered) return delivered;
      }
    }
    // Anything published by this point is a prefix of final, so the merge returns final and the
    // batches go on after the last one shown.
    const auto merged = Loader::merge(final, published);
    if (auto delivered = deliverBatches(merged, false); !delivered) return delivered;
    if (key) ReaderChapterIndexCache::saveComplete(merged, *key, text);
    if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
    return deliverDocument(merged, length, true);
  }

private:
  std::vector<Snapshot> detect(std::int64_t end) {
    return ReaderChapterDetector::detectHeadings(text.substr(0, index.byteOffset(end)));
  }

  std::int64_t clamp(std::int64_t offset) const { return std::clamp<std::int64_t>(offset, 0, length); }

  std::expected<void, ReaderLoadError> deliverBatches(const std::vector<Snapshot>& list, bool recordsPartial = true) {
    // Index of the heading where the next document is cut. An opening chapter counts towards the
    // first batch: 45 headings are cut at 20 and 40 without one, and at 19 and 39 with one, so the
    // documents show 20 and 40 chapters either way. The headings after the last cut wait for a
    // later call or the complete document.
    std::int64_t start = published.empty()
                             ? std::max<std::int64_t>(Loader::batchSize - Loader::leadingChapterCount(list, text), 1)
                             : static_cast<std::int64_t>(published.size()) + Loader::batchSize;
    // An empty list gives 0, which is below the smallest possible start of 1, so nothing is
    // delivered.
    const std::int64_t lastIndex = std::max<std::int64_t>(static_cast<std::int64_t>(list.size()) - 1, 0);
    while (lastIndex >= start) {
      if (cancellable.isCancelled()) return std::unexpected(ReaderLoadError::cancelled());
      const auto at = static_cast<std::size_t>(start);
      const std::int64_t cut = clamp(list[at].start);
      // The record ends with the heading the delivered text stops at, so a
      // later opening cuts at the same place.
      if (key && recordsPartial) ReaderChapterIndexCache::savePartial(firstOf(list, at + 1), *key, text);
      auto part = firstOf(list, at);
      if (auto delivered = deliverDocument(part, cut, false); !delivered) return delivered;
      // Updated only after a successful delivery, so it holds exactly the headings the reader has
      // been shown.
      published = std::move(part);
      start += Loader::batchSize;
    }
    return {};
  }

  std::expected<void, ReaderLoadError> deliverDocument(const std::vector<Snapshot>& headings, std::int64_t end,
                                                       bool isComplete) {
    // The text is decoded UTF-8: its zero-width characters are text.
    if (!ReaderDocument::isReadableUtf8Text(text.substr(0, index.byteOffset(end))))
      return std::unexpected(ReaderLoadError::of(ReaderDocumentError::noReadableText));
    auto built = assembly.build(headings, end);
    ReaderDocument document;
    document.id = id;
    document.title = title;
    // Sized from the chunk list before the next line moves that list away.
    document.inlineImagesByChunk.assign(built.chunks.size(), {});
    document.chunks = std::move(built.chunks);
    document.chapters = std::move(built.chapters);
    document.isComplete = isComplete;
    document.supportsChineseConversion = chinese;
    deliver(std::move(document));
    return {};
  }

  std::string_view text;
  // The reference members refer to the arguments of load(), which outlive this object.
  const std::string& title;
  const foundation::UUID& id;
  const std::function<void(ReaderDocument)>& deliver;
  const runtime::Cancellable& cancellable;
  const std::optional<std::string>& sourceKey;
  // A future from std::async waits for its task when destroyed, so the digest thread cannot
  // outlast the load and its view of the text.
  std::future<std::string> digest;
  // Must be declared before assembly, which keeps a reference to it: members are built in
  // declaration order.
  text::Utf16ByteIndex index;
  ReaderProgressiveAssembly assembly;
  std::int64_t length = 0;
  bool chinese = false;
  std::optional<ReaderChapterIndexCache::Key> key;
  std::vector<Snapshot> published;
};

} // namespace

std::expected<void, ReaderLoadError>
ReaderProgressiveChapterLoader::load(std::string_view text, const std::string& title, const foundation::UUID& id,
                                     const std::optional<std::string>& sourceKey,
                                     const std::function<void(ReaderDocument)>& deliver,
                                     const runtime::Cancellable& cancellable) {
  Load load(text, title, id, sourceKey, deliver, cancellable);
  return load.run();
}

// Stops at the first difference, so headings that agree again further on are not included.
std::vector<Snapshot> ReaderProgressiveChapterLoader::commonPrefix(const std::vector<Snapshot>& a,
                                                                   const std::vector<Snapshot>& b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return firstOf(a, n);
}

// Published headings win up to the last one shown; final adds only those that start after it.
// Published starts 10 and 50 with final starts 10, 40 and 90 give 10, 50 and 90.
std::vector<Snapshot> ReaderProgressiveChapterLoader::merge(const std::vector<Snapshot>& final,
                                                            const std::vector<Snapshot>& published) {
  if (published.empty() || startsWith(final, published)) return final;
  auto merged = published;
  const std::int64_t last = published.back().start;
  for (const auto& heading : final)
    if (heading.start > last) merged.push_back(heading);
  return merged;
}

// Follows the condition under which ReaderProgressiveAssembly::build() adds an opening section,
// and must change together with it; otherwise the first batch would be one chapter too long or too
// short.
std::int64_t ReaderProgressiveChapterLoader::leadingChapterCount(const std::vector<Snapshot>& headings,
                                                                 std::string_view text) {
  return !headings.empty() && headings.front().start >= 1 && !isReaderPrefaceTitle(headings.front().title) &&
                 !text.empty()
             ? 1
             : 0;
}

} // namespace reader
