// libFuzzer harness for the check a downloaded filter list passes before it
// replaces the list a person had: the first line is the answer's media type,
// the rest its body. Aborts on a broken promise:
// - a list taken has at least one rule, and at most one rule a line;
// - markup and text that is not UTF-8 are never taken.
#include "fuzz/FuzzCheck.h"
#include "contentblocking/AdBlockFilterListCheck.h"
#include "contentblocking/FilterText.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto newline = input.find('\n');
  const auto contentType = input.substr(0, newline);
  const auto body = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

  const auto taken = AdBlockFilterListCheck::check(contentType, body);
  if (!taken) return 0;
  fuzzCheck(*taken >= 1, "a list taken has a rule");
  std::int64_t lines = 0;
  adblocktext::forEachLine(body, [&](std::string_view) { return ++lines, true; });
  fuzzCheck(*taken <= lines, "at most one rule a line");
  fuzzCheck(adblocktext::isUtf8(body), "a list taken is UTF-8");
  fuzzCheck(!AdBlockFilterListCheck::isMarkup(contentType, body), "markup is never taken");
  return 0;
}
