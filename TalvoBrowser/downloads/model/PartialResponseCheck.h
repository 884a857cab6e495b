#pragma once
// Whether the head of an answer to a range request lets its body continue the
// partial file on disk. Plain rules over the answer's head, so that every
// server's reply can be tried against them without a transfer.
#include <cstdint>
#include <optional>
#include <string>

#include "downloads/model/PartialDownloadResumeError.h"
#include "runtime/HttpClient.h"

struct PartialResponseCheck {
  // What the partial file holds: its size and the validator (a strong ETag,
  // else a Last-Modified date) of the answer it came from, and the whole
  // file's length as first announced.
  std::int64_t offset = 0;
  std::optional<std::string> validator;
  std::optional<std::int64_t> knownTotal;

  // None when the body may be written: a 206 carrying the rest of the same
  // file from the offset to its last byte, or a 200 carrying a whole file.
  // Any doubt refuses rather than join two files.
  std::optional<PartialDownloadResumeError> refusal(const runtime::HttpResponse& head) const;

  // The validator a following range request may send for the answer's bytes.
  static std::optional<std::string> validatorOf(const runtime::HttpResponse& head);
};
