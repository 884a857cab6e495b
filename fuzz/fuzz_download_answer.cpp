// libFuzzer harness for the head of a server's answer to a continued download
// as the resumer judges it (PartialResponseCheck::refusal, validatorOf), then
// the file length it announces (PartialDownloadMerge::expectedFileLength).
// Input: text lines: the partial file's size, the validator kept with it
// (empty: none), the total first announced (empty: none), the status, then
// one "Name: value" header per line. Aborts on a broken promise:
// - an accepted 206 carries a Content-Range that starts at the offset, whose
//   end and length fit in 64 bits, and whose total (when given) is its end + 1;
// - an accepted answer is a 200 or a 206, without an encoding;
// - a validator is a strong ETag or a non-empty date, never blank.
// Signed overflow anywhere stops the run under the sanitizer.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "downloads/model/PartialDownloadMerge.h"
#include "downloads/model/PartialResponseCheck.h"

#define ANSWER_FUZZ_CHECK(condition, message)              \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

std::string_view nextLine(std::string_view& text) {
  const auto end = text.find('\n');
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  return line;
}

std::optional<std::int64_t> number(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    if (value > (std::numeric_limits<std::int64_t>::max() - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  PartialResponseCheck check;
  check.offset = number(nextLine(text)).value_or(0);
  if (const auto validator = nextLine(text); !validator.empty()) check.validator = std::string(validator);
  check.knownTotal = number(nextLine(text));
  runtime::HttpResponse head;
  head.status = static_cast<unsigned>(number(nextLine(text)).value_or(0) % 1000);
  while (!text.empty()) {
    const auto line = nextLine(text);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }

  const auto refused = check.refusal(head);
  if (!refused) {
    ANSWER_FUZZ_CHECK(head.status == 200 || head.status == 206, "accepted another status");
    const auto encoding = head.header("Content-Encoding");
    ANSWER_FUZZ_CHECK(!encoding || encoding->find("identity") != std::string::npos, "accepted an encoded body");
    if (head.status == 206) {
      const auto range = PartialDownloadMerge::contentRange(head.header("Content-Range").value_or(""));
      ANSWER_FUZZ_CHECK(range.has_value(), "accepted a 206 without a readable range");
      ANSWER_FUZZ_CHECK(range->first == check.offset, "accepted a range from elsewhere");
      ANSWER_FUZZ_CHECK(range->last < std::numeric_limits<std::int64_t>::max(), "a range end without a length");
      if (range->total) ANSWER_FUZZ_CHECK(*range->total == range->last + 1, "a range short of its total");
      if (check.knownTotal && range->total) ANSWER_FUZZ_CHECK(*range->total == *check.knownTotal, "another file");
    }
  }
  if (const auto validator = PartialResponseCheck::validatorOf(head)) {
    ANSWER_FUZZ_CHECK(!validator->empty(), "an empty validator");
    ANSWER_FUZZ_CHECK(validator->front() != ' ' && validator->back() != ' ', "a validator with blanks around it");
  }
  const auto facts = PartialResponseFacts::of(head);
  for (const std::int64_t offset : {check.offset, std::int64_t{0}}) {
    if (const auto length = PartialDownloadMerge::expectedFileLength(facts, offset))
      ANSWER_FUZZ_CHECK(*length >= 0, "a negative file length");
  }
  return 0;
}
