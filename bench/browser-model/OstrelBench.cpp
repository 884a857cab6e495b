// Typed-input resolution and the home page's recent-visit counting.
#include <benchmark/benchmark.h>

#include <random>

#include "browser-model/BrowserHistoryEntry.h"
#include "browser-model/BrowserInputResolver.h"

namespace {

using namespace ostrel;

// Addresses, bare hosts and searches in roughly the mix people type.
std::vector<std::string> makeCorpus(std::size_t count) {
  // Some entries hold a space, +, %, & or UTF-8 bytes above 0x7F, characters that need
  // percent-encoding inside a query value.
  const std::vector<std::string> words = {"weather", "news", "recipe", "c++", "linux kernel", "how to", "tram",
                                          "bahnhof", "\xE5\x8C\x97\xE4\xBA\xAC", "caf\xC3\xA9", "price 100%", "a&b"};
  const std::vector<std::string> hosts = {"example.com", "docs.example.org", "localhost", "192.168.0.1",
                                          "intranet.local:8080", "a.b.c.d.example.net"};
  // The fixed seed gives the same corpus on every run, and taking the raw output modulo the list
  // size keeps it the same across standard libraries.
  std::mt19937 random(42);
  std::vector<std::string> corpus;
  corpus.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Both draws are made on every pass, even where the case uses only one, so changing a case
    // leaves the later picks as they were.
    const auto& word = words[random() % words.size()];
    const auto& host = hosts[random() % hosts.size()];
    // The index picks the form, so each makes up a fifth of the corpus: i = 7 gives 7 % 5 = 2, a
    // word with " 7" after it and two spaces at either end.
    switch (i % 5) {
    case 0: corpus.push_back("https://" + host + "/path/" + std::to_string(i) + "?q=" + std::to_string(i)); break;
    case 1: corpus.push_back(host + "/page" + std::to_string(i)); break;
    case 2: corpus.push_back("  " + word + " " + std::to_string(i) + "  "); break;
    case 3: corpus.push_back(word); break;
    default: corpus.push_back("HTTP://" + host); break;
    }
  }
  return corpus;
}

void BM_BrowserInputResolverResolve(benchmark::State& state) {
  const auto corpus = makeCorpus(10000);
  const BrowserInputResolver resolver("https://search.example/");
  std::size_t i = 0;
  for (auto _ : state) {
    auto url = resolver.resolve(corpus[i], "https://search.example/?q=%s");
    benchmark::DoNotOptimize(url);
    // Wrapping to 0 keeps the index in range however many iterations the library chooses to run.
    if (++i == corpus.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BrowserInputResolverResolve);

void BM_BrowserInputResolverMegabyte(benchmark::State& state) {
  std::string text(1 << 20, 'a');
  // One space leaves 500 letters before it and 1,048,075 after it, so the input is not a single
  // unbroken word.
  text[500] = ' ';
  const BrowserInputResolver resolver("https://search.example/");
  for (auto _ : state) {
    auto url = resolver.resolve(text, "https://search.example/?q=%s");
    benchmark::DoNotOptimize(url);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BrowserInputResolverMegabyte)->Unit(benchmark::kMillisecond);

void BM_HistoryVisitsSinceLocalDay(benchmark::State& state) {
  // Day 20522 after 1 January 1970 is 10 March 2026, the date built for now below; change the two
  // together.
  const std::int64_t today = 20522;
  std::vector<BrowserHistoryEntry> entries;
  entries.reserve(2000);
  for (int i = 0; i < 2000; ++i) {
    std::map<std::int64_t, std::int64_t> days;
    // Each entry gets 90 consecutive days ending today. The counts cycle through 1, 2 and 3, so
    // they add up to 30 * (1 + 2 + 3) = 180, the total passed to the entry below.
    for (std::int64_t d = today - 89; d <= today; ++d) days.emplace(d, 1 + (d + i) % 3);
    entries.emplace_back(foundation::UUID(), "t", *foundation::URL::parse("https://a.b/" + std::to_string(i)), 180,
                         foundation::Date(0), std::move(days));
  }
  const auto calendar = foundation::Calendar::utc();
  const auto now = *calendar.date(2026, 3, 10, 12, 0);
  for (auto _ : state) {
    // What the home page does: turn now into a day number, then count each entry's recent visits.
    const std::int64_t since = BrowserHistoryEntry::localDay(now, calendar) - 89;
    std::int64_t total = 0;
    for (const auto& entry : entries) total += entry.visits(since);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_HistoryVisitsSinceLocalDay)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
