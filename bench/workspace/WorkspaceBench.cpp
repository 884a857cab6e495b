// The workspace's hot paths without a web engine: the library save it makes
// after every visit (a 50 MB library too), reading a 60 MB settings file, a
// window's session snapshot both ways, and parsing a suggestion reply of the
// largest accepted size in each format.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <filesystem>

#include "ledrum/BrowserLibraryStore.h"
#include "ledrum/BrowserSessionSnapshotCodec.h"
#include "ledrum/LibraryDocumentWriter.h"
#include "runtime/FileStorage.h"
#include "runtime/UserDefaults.h"
#include "search/SearchSuggestionClient.h"

namespace {

foundation::URL url(const std::string& text) { return *foundation::URL::parse(text); }

ledrum::BrowserLibraryState fullLibrary() {
  ledrum::BrowserLibraryState state;
  for (int i = 0; i < 2000; ++i) {
    std::map<std::int64_t, std::int64_t> days;
    for (int d = 0; d < 90; ++d) days[20000 + d] = 1 + d % 3;
    state.history.emplace_back(foundation::UUID(), "Page number " + std::to_string(i),
                               url("https://site" + std::to_string(i % 97) + ".example/path/" + std::to_string(i)), 180,
                               foundation::Date(1.7e9 + i), std::move(days));
  }
  for (int i = 0; i < 500; ++i)
    state.bookmarks.emplace_back(foundation::UUID(), "Bookmark " + std::to_string(i),
                                 url("https://bookmarks.example/" + std::to_string(i)), "", std::nullopt, i,
                                 foundation::Date(1.7e9), foundation::Date(1.7e9));
  return state;
}

void SaveLibrary(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(g_random_int()));
  const ledrum::BrowserLibraryStore store(folder);
  const auto library = fullLibrary();
  for (auto _ : state) {
    if (!store.save(library)) state.SkipWithError("save failed");
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(SaveLibrary)->Unit(benchmark::kMillisecond);

// What the workspace pays per visit: a copy of the state on the main thread;
// the merge check, encoding and write on the store's worker.
void SaveLibraryInBackground(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(g_random_int()));
  const ledrum::BrowserLibraryStore store(folder);
  const auto library = fullLibrary();
  for (auto _ : state) {
    store.saveInBackground(library);
  }
  store.flush();
  std::filesystem::remove_all(folder);
}
BENCHMARK(SaveLibraryInBackground)->Unit(benchmark::kMillisecond);

// The parts of a save, and the document-building encoder the store used before
// its direct writer (the peer figure).
void SaveLibraryParts(benchmark::State& state) {
  const auto library = fullLibrary();
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(g_random_int()));
  const auto text = ledrum::detail::libraryDocumentText(library).value();
  for (auto _ : state) {
    switch (state.range(0)) {
    case 0: benchmark::DoNotOptimize(ledrum::detail::libraryDocumentText(library)); break;
    case 1:
      benchmark::DoNotOptimize(
          foundation::jsonText(foundation::withSortedKeys(ledrum::detail::libraryDocument(library).value())));
      break;
    case 2: benchmark::DoNotOptimize(ledrum::BrowserLibraryState(library)); break;
    case 3: (void)runtime::writeFileAtomically(folder / "library-v1.json", text); break;
    }
  }
  std::filesystem::remove_all(folder);
  static const char* names[] = {"direct writer", "document builder (before)", "copy of the state", "atomic file write"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(SaveLibraryParts)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A 50 MB library (50,000 bookmarks with long titles): what a visit's save
// costs the main loop now (the copy handed to the store's worker), and the
// encoding it ran there before.
void SaveLargeLibraryFromTheMainLoop(benchmark::State& state) {
  ledrum::BrowserLibraryState library = fullLibrary();
  for (int i = 0; i < 50000; ++i)
    library.bookmarks.emplace_back(foundation::UUID(), "Bookmark " + std::to_string(i) + std::string(900, 'x'),
                                   url("https://site" + std::to_string(i) + ".example/"), "", std::nullopt, i,
                                   foundation::Date(1.7e9), foundation::Date(1.7e9));
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(g_random_int()));
  const ledrum::BrowserLibraryStore store(folder);
  if (!store.save(library)) state.SkipWithError("save failed");
  for (auto _ : state) {
    if (state.range(0) == 0)
      store.saveInBackground(library, runtime::StoredData::history);
    else
      benchmark::DoNotOptimize(ledrum::detail::libraryDocumentText(library));
  }
  store.flush();
  std::filesystem::remove_all(folder);
  state.SetLabel(state.range(0) == 0 ? "copy handed to the worker" : "encoding on the main loop (before)");
}
BENCHMARK(SaveLargeLibraryFromTheMainLoop)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A 60 MB settings file, mostly long data values (a chat history, scripts):
// reading it as the first window waits for it, and the full parse it took before.
void ReadLargeSettings(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / ("talvo-bench-" + std::to_string(g_random_int()));
  const auto file = folder / runtime::UserDefaults::fileName;
  {
    runtime::UserDefaults defaults(file);
    // Each change writes the whole file: the long values go last.
    for (int i = 0; i < 200; ++i) defaults.setInteger("talvo.bench.setting" + std::to_string(i), i);
    defaults.setData("talvo.bench.scripts", std::string(9'000'000, 's'));
    defaults.setData("talvo.bench.chats", std::string(36'000'000, 'c'));
  }
  const auto text = runtime::readWholeFile(file).value();
  for (auto _ : state) {
    if (state.range(0) == 0) {
      runtime::UserDefaults defaults(file);
      benchmark::DoNotOptimize(defaults.integerValue("talvo.bench.setting7"));
    } else {
      benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
  }
  std::filesystem::remove_all(folder);
  state.SetLabel(state.range(0) == 0 ? "settings read" : "full parse (before)");
}
BENCHMARK(ReadLargeSettings)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void SnapshotRoundTrip(benchmark::State& state) {
  std::vector<ostrel::BrowserTab> tabs;
  for (int i = 0; i < 200; ++i)
    tabs.emplace_back(foundation::UUID(), "Tab " + std::to_string(i),
                      url("https://example.com/articles/" + std::to_string(i) + "?ref=home"),
                      i % 7 ? ostrel::TabPrivacy::standard : ostrel::TabPrivacy::privateBrowsing,
                      foundation::Date(1.7e9 + i), foundation::Date(1.7e9 + 2 * i));
  const auto session = ostrel::BrowserSession::restored(tabs, tabs[100].id);
  for (auto _ : state) {
    auto text = ledrum::BrowserSessionSnapshotCodec::encode(session);
    auto back = ledrum::BrowserSessionSnapshotCodec::decode(*text);
    benchmark::DoNotOptimize(back);
  }
}
BENCHMARK(SnapshotRoundTrip)->Unit(benchmark::kMicrosecond);

std::string fill(std::string head, const std::string& item, const std::string& tail) {
  std::string body = std::move(head);
  while (body.size() + item.size() + tail.size() < SearchSuggestionClient::maximumBodyBytes) body += item;
  if (body.back() == ',') body.pop_back();
  return body + tail;
}

void ParseBaidu(benchmark::State& state) {
  const auto reply = fill(R"(window.baidu.sug({q:"pie",p:false,s:[)", R"("pie recipe with apples",)", "]});");
  for (auto _ : state) benchmark::DoNotOptimize(SearchSuggestionClient::parseBaiduJSONP(reply));
}
BENCHMARK(ParseBaidu)->Unit(benchmark::kMillisecond);

void ParseToolbarXML(benchmark::State& state) {
  const auto reply =
      fill("<toplevel>", R"(<CompleteSuggestion><suggestion data="pie recipe"/></CompleteSuggestion>)", "</toplevel>");
  for (auto _ : state) benchmark::DoNotOptimize(SearchSuggestionClient::parseGoogleXML(reply));
}
BENCHMARK(ParseToolbarXML)->Unit(benchmark::kMillisecond);

void ParseOpenSearch(benchmark::State& state) {
  const auto reply = fill(R"(["pie",[)", R"("pie recipe with apples",)", "]]");
  for (auto _ : state) benchmark::DoNotOptimize(SearchSuggestionClient::parseOpenSearchJSON(reply));
}
BENCHMARK(ParseOpenSearch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
