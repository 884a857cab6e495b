// A forward search that ends near the end of a 10 MiB traditional Chinese
// book, searched in the simplified script: first with every chunk converted on
// the way, then with the converted chunks already kept, against ICU's u_strstr
// over the same converted text in the same run. Targets: under 2 s the first
// time, under 0.5 s cached. Pin to two cores with taskset.
#include <unicode/ustring.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "foundation/Utf16.h"
#include "reader/find/ReaderFindController.h"
#include "reader/formats/ReaderDocument.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t bookBytes = 10 * 1024 * 1024;

using benchsupport::milliseconds;

std::vector<std::string> traditionalBook() {
  const std::string paragraph = "這是一個關於書籍與閱讀的長篇故事，後來發生了許多事情，讓每個人都記得那個夜晚。\n";
  std::string text;
  text.reserve(bookBytes + 1024);
  while (text.size() < bookBytes) text += paragraph;
  text += "最後，他們終於在圖書館裡找到了那隻麒麟。\n";
  return reader::ReaderDocument::splitIntoChunks(text);
}

} // namespace

int main() {
  const auto chunks = traditionalBook();
  reader::ReaderFindRequest request;
  request.query = "那只麒麟"; // simplified: 隻 becomes 只
  request.textVariant = reader::ReaderFindTextVariant::simplified;
  request.chunks = reader::ReaderChunkList(chunks);

  std::map<std::int64_t, reader::ReaderFindRequest::SharedText> kept;
  const auto firstStart = Clock::now();
  const auto first =
      reader::ReaderFindController::findMatch(
          request, std::atomic<bool>{false},
          [&](std::int64_t chunk, reader::ReaderFindRequest::SharedText text) { kept[chunk] = std::move(text); })
          .match;
  const auto firstTime = Clock::now() - firstStart;

  request.convertedChunks.resize(chunks.size());
  for (auto& [chunk, text] : kept) request.convertedChunks[static_cast<std::size_t>(chunk)] = text;
  const auto cachedStart = Clock::now();
  const auto cached = reader::ReaderFindController::findMatch(request).match;
  const auto cachedTime = Clock::now() - cachedStart;

  // ICU's plain search over the same converted text, chunk by chunk.
  const auto query = foundation::toUtf16(request.query);
  const auto icuStart = Clock::now();
  std::int64_t icuChunk = -1;
  for (std::size_t i = 0; i < request.convertedChunks.size() && icuChunk < 0; ++i) {
    const auto text = foundation::toUtf16(*request.convertedChunks[i]);
    if (u_strstr(reinterpret_cast<const UChar*>(text.c_str()), reinterpret_cast<const UChar*>(query.c_str())))
      icuChunk = static_cast<std::int64_t>(i);
  }
  const auto icuTime = Clock::now() - icuStart;

  if (!first || !cached || first != cached || cached->chunkIndex != icuChunk) {
    std::printf("search disagreed: first %s, cached %s, icu chunk %lld\n", first ? "found" : "none",
                cached ? "found" : "none", static_cast<long long>(icuChunk));
    return 1;
  }
  std::printf("chunks %zu, match in chunk %lld\n", chunks.size(), static_cast<long long>(cached->chunkIndex));
  std::printf("first search (converting): %.1f ms (target < 2000)\n", milliseconds(firstTime));
  std::printf("cached search:             %.1f ms (target < 500)\n", milliseconds(cachedTime));
  std::printf("icu u_strstr:              %.1f ms (cached / icu = %.2f)\n", milliseconds(icuTime),
              milliseconds(cachedTime) / std::max(milliseconds(icuTime), 0.001));
  return 0;
}
