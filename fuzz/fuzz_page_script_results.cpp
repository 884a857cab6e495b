// libFuzzer harness for what our page scripts hand back: the engine's JSON
// text of a result, read by every reader the page model has (visible text, AI
// page snapshot, EPUB snapshot, reader mode, audio only, context element,
// declared icons, translation counts, batches and segments, remix patches and
// the remix's visual snapshot). Aborts on a broken promise:
// - counts are never negative;
// - an EPUB snapshot keeps the page's address;
// - a batch item always has its identifier.
// A throw from a mistyped field aborts too (libFuzzer reports it as a crash).
#include "fuzz/FuzzCheck.h"
#include "nembra/WebPageScriptResults.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace results = nembra::scriptresults;
  const auto result = results::fromJSONText(std::string_view(reinterpret_cast<const char*>(data), size));
  static const auto page = *foundation::URL::parse("https://fuzz.test/page");

  (void)results::visibleText(result);
  (void)results::aiPageSnapshot(result);
  if (const auto snapshot = results::epubDocumentSnapshot(result, page)) fuzzCheck(snapshot->url == page, "page address kept");
  (void)results::readerToggle(result);
  (void)results::audioOnly(result);
  (void)results::contextElement(result);
  (void)results::declaredIcons(result);
  fuzzCheck(results::translationCount(result) >= 0, "count not negative");
  const auto batch = results::translationBatch(result);
  fuzzCheck(batch.pendingCount >= 0 && batch.translatedCount >= 0, "batch counts not negative");
  for (const auto& item : batch.items) fuzzCheck(!item.identifier.empty(), "batch item has an identifier");
  (void)results::translationSegments(result);
  (void)results::remixPatch(result);
  (void)results::remixVisualSnapshot(result);
  return 0;
}
