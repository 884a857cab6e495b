// libFuzzer harness for what a server answers a continued download: the
// status, Content-Length and Content-Range of the answer's head as the resumer
// reads them (PartialResponseFacts::of, PartialDownloadMerge::contentRange
// and expectedFileLength), against a partial file of any size. Input: a
// FuzzedDataProvider stream: the status, the partial file's size, the
// Content-Length text, whether it is sent, then the Content-Range text. Aborts on a broken promise:
// - a range is only read from "bytes <digits>-<digits>/...", its start is those
//   digits, and it never ends before it starts;
// - an announced body length is at least 1;
// - a length from Content-Length is the partial size plus the body's length
//   (computed without overflow: the sanitizer stops on signed overflow).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "downloads/model/PartialDownloadMerge.h"
#include "runtime/HttpClient.h"

#define RANGES_FUZZ_CHECK(condition, message)              \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

constexpr unsigned statuses[] = {200, 206, 204, 416, 500};

bool onlyDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  runtime::HttpResponse head;
  head.status = input.PickValueInArray(statuses);
  const auto offset = input.ConsumeIntegralInRange<std::int64_t>(0, std::numeric_limits<std::int64_t>::max());
  const auto length = input.ConsumeRandomLengthString(32);
  // Taken before the rest, which leaves nothing to take after it.
  const bool sendsLength = input.ConsumeBool();
  const auto range = input.ConsumeRemainingBytesAsString();
  if (sendsLength) head.headers.emplace_back("Content-Length", length);
  head.headers.emplace_back("Content-Range", range);

  const auto facts = PartialResponseFacts::of(head);
  RANGES_FUZZ_CHECK(facts.status == head.status, "status changed");
  if (facts.contentLength) RANGES_FUZZ_CHECK(*facts.contentLength >= 1, "a body length under 1");

  if (const auto parsed = PartialDownloadMerge::contentRange(range)) {
    constexpr std::string_view unit = "bytes ";
    RANGES_FUZZ_CHECK(std::string_view(range).starts_with(unit), "a range start without its unit");
    const auto digits = std::string_view(range).substr(unit.size(), range.find('-', unit.size()) - unit.size());
    RANGES_FUZZ_CHECK(onlyDigits(digits), "a range start that is not digits");
    RANGES_FUZZ_CHECK(parsed->first >= 0, "a negative range start");
    RANGES_FUZZ_CHECK(parsed->last >= parsed->first, "a range that ends before it starts");
  }

  PartialResponseFacts withoutRange = facts;
  withoutRange.contentRange.reset();
  const auto fromLength = PartialDownloadMerge::expectedFileLength(withoutRange, offset);
  if (fromLength) {
    RANGES_FUZZ_CHECK(withoutRange.contentLength, "a length from nothing");
    RANGES_FUZZ_CHECK(*fromLength - offset == *withoutRange.contentLength, "a length that is not offset plus body");
  }
  (void)PartialDownloadMerge::expectedFileLength(facts, offset);
  return 0;
}
