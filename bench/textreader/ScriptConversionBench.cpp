// Converts 1 MB of Chinese chunks to the traditional script through a reader
// screen's conversion cache, then reads them again from the cache in the same
// run. Targets: the first pass under 0.5 s, the cached pass at least 50 times
// faster. Pin to two cores with taskset.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchsupport/BenchTiming.h"
#include "reader/textreader/ReaderScriptConversion.h"

namespace {

using benchsupport::Clock;
using benchsupport::milliseconds;

constexpr std::size_t totalBytes = 1024 * 1024;
constexpr std::size_t chunkCharacters = 4000;

std::vector<std::shared_ptr<const std::string>> chunks() {
  const std::string sentence = "这是一本简体中文的书，后来发生了什么事情，我们一起慢慢读下去。";
  std::vector<std::shared_ptr<const std::string>> list;
  std::size_t bytes = 0;
  while (bytes < totalBytes) {
    std::string chunk;
    while (chunk.size() < chunkCharacters * 3) chunk += sentence;
    bytes += chunk.size();
    list.push_back(std::make_shared<const std::string>(std::move(chunk)));
  }
  return list;
}

} // namespace

int main() {
  const auto list = chunks();
  // The transforms are made once per process, before any chunk is read.
  (void)reader::ReaderScriptTransforms::shared().convert("简体", reader::ReaderScriptVariant::traditional);
  reader::ReaderScriptConversionCache cache(list.size());
  const auto document = foundation::UUID::random();
  auto pass = [&] {
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (std::size_t i = 0; i < list.size(); ++i)
      bytes +=
          cache.text(document, static_cast<std::int64_t>(i), reader::ReaderScriptVariant::traditional, list[i])->size();
    return std::pair{milliseconds(Clock::now() - start), bytes};
  };
  const auto [first, bytes] = pass();
  const auto [repeat, again] = pass();
  std::printf("converting %zu chunks (%zu bytes): %.1f ms (target under 500 ms)\n", list.size(), bytes, first);
  std::printf("cached repeat: %.3f ms; %.0f times faster (target at least 50)\n", repeat,
              first / std::max(repeat, 0.001));
  (void)again;
  return first < 500 && first / std::max(repeat, 0.001) >= 50 ? 0 : 1;
}
