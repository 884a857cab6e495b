// Parsing and filtering a suggestion reply full of repeats (each suggestion
// comes twice, once in other letter case and accents), at 64 KiB and at the
// 256 KiB cap in the same run: linear work gives a ratio near 4.
#include <chrono>
#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "search/SearchSuggestionClient.h"

namespace {

std::string toolbarReply(std::size_t targetBytes) {
  std::string reply = R"(<?xml version="1.0"?><toplevel>)";
  const std::string end = "</toplevel>";
  for (int i = 0; reply.size() + end.size() < targetBytes - 160; ++i) {
    const auto data = i % 2 == 0 ? fmt::format("pie recipe number {}", i / 2) : fmt::format("PÏE Recipe Number {}", i / 2);
    reply += fmt::format(R"(<CompleteSuggestion><suggestion data="{}"/></CompleteSuggestion>)", data);
  }
  return reply + end;
}

struct Figure {
  double seconds = 0;
  std::size_t kept = 0;
};

Figure measure(const std::string& reply) {
  constexpr int runs = 5;
  Figure best{1e9, 0};
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const auto kept = SearchSuggestionClient::filtered(
        SearchSuggestionClient::parse(SearchSuggestionClient::ResponseFormat::googleXML, reply), "pie");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds < best.seconds) best = {seconds, kept.size()};
  }
  return best;
}

} // namespace

int main() {
  const auto small = toolbarReply(64 * 1024);
  const auto large = toolbarReply(SearchSuggestionClient::maximumBodyBytes);
  const auto smallFigure = measure(small);
  const auto largeFigure = measure(large);
  std::printf("64 KiB reply (%zu bytes): %.2f ms, %zu suggestions kept (best of 5)\n", small.size(),
              smallFigure.seconds * 1e3, smallFigure.kept);
  std::printf("256 KiB reply (%zu bytes): %.2f ms, %zu suggestions kept (best of 5)\n", large.size(),
              largeFigure.seconds * 1e3, largeFigure.kept);
  std::printf("ratio 256 KiB / 64 KiB: %.2f (4 when linear)\n", largeFigure.seconds / smallFigure.seconds);
  return 0;
}
