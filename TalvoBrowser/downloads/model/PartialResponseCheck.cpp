/*
 * Decides from an answer's head alone whether its body may be written, and picks the validator to
 * keep for a later range request. refusal() goes from status to encoding, then for a 206 through
 * range, total, body length and ETag, and stops at the first mismatch.
 */
#include "downloads/model/PartialResponseCheck.h"

#include "downloads/model/PartialDownloadMerge.h"
#include "foundation/AsciiText.h"

namespace {

// A weak tag such as W/"abc" starts with W and fails, as If-Range needs a strong one.
bool isStrongETag(std::string_view value) { return value.size() >= 2 && value.front() == '"' && value.back() == '"'; }

} // namespace

std::optional<std::string> PartialResponseCheck::validatorOf(const runtime::HttpResponse& head) {
  if (const auto etag = head.header("ETag")) {
    const auto value = foundation::trimmingCharacters(*etag, " \t");
    if (isStrongETag(value)) return std::string(value);
  }
  if (const auto modified = head.header("Last-Modified")) {
    const auto value = foundation::trimmingCharacters(*modified, " \t");
    if (!value.empty()) return std::string(value);
  }
  return std::nullopt;
}

std::optional<PartialDownloadResumeError> PartialResponseCheck::refusal(const runtime::HttpResponse& head) const {
  if (head.status != 206 && head.status != 200) return PartialDownloadResumeError::invalidResponse;
  if (auto encoding = head.header("Content-Encoding");
      encoding && !foundation::equalsIgnoringAsciiCase(foundation::trimmingCharacters(*encoding, " \t"), "identity")) {
    return PartialDownloadResumeError::invalidResponse;
  }
  // A 200 brings the whole file, so no range has to fit the offset.
  if (head.status != 206) return std::nullopt;
  const auto header = head.header("Content-Range");
  const auto range = header ? PartialDownloadMerge::contentRange(*header) : std::nullopt;
  if (!range || range->first != offset) return PartialDownloadResumeError::invalidResponse;
  // contentRange() gives only ranges whose end and length fit in 64 bits.
  if (range->total && (range->last + 1 != *range->total || (knownTotal && *knownTotal != *range->total)))
    return PartialDownloadResumeError::invalidResponse;
  // For "bytes 100-199/200" an announced body length must be 199 - 100 + 1 = 100; without one this
  // check is passed over.
  const auto facts = PartialResponseFacts::of(head);
  if (facts.contentLength && *facts.contentLength != range->last - range->first + 1)
    return PartialDownloadResumeError::invalidResponse;
  // A server that ignored If-Range: its strong ETag names another file than the kept bytes'.
  if (validator && isStrongETag(*validator)) {
    if (const auto etag = head.header("ETag")) {
      const auto value = foundation::trimmingCharacters(*etag, " \t");
      if (isStrongETag(value) && value != *validator) return PartialDownloadResumeError::invalidResponse;
    }
  }
  return std::nullopt;
}
