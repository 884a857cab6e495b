#pragma once
// How one filter-list download ended, and what that does to the settings.
#include <cstdint>
#include <string>
#include <string_view>

#include "contentblocking/AdBlockState.h"

enum class AdBlockDownloadFailure {
  badServerResponse,   // not a 2xx answer
  tooLarge,            // over the size cap
  notUtf8,             // the body is not strict UTF-8
  cannotParseResponse, // no usable filter line in it
  notAFilterList,      // an HTML or XML document, or almost no line is a rule
  network,             // no answer or a broken transfer
  timedOut,
  cannotWrite, // the cache file could not be written
};

// Localisation key of the failure's message.
std::string_view messageKey(AdBlockDownloadFailure failure);

struct AdBlockDownloadOutcome {
  enum class Kind { succeeded, failed, cancelled };

  Kind kind = Kind::failed;
  std::int64_t ruleCount = 0;       // succeeded
  std::int64_t filterLineCount = 0; // succeeded: the list's filter lines, used or not
  AdBlockDownloadFailure failure{}; // failed
  std::string message;              // failed: the text shown as the list's last error

  bool operator==(const AdBlockDownloadOutcome&) const = default;
};

// Clears the last error and the cancelled mark before a new download.
void markDownloadStarted(AdBlockState& state, std::string_view subscriptionID);

// Records the outcome on the subscription. A failure switches the list off
// (globally and for every site) only when it has never downloaded: a list with
// a cached copy keeps using that copy and keeps its choices, and shows the
// error. Returns whether the pages should reload (the rules may have changed).
bool applyDownloadOutcome(AdBlockState& state, std::string_view subscriptionID, const AdBlockDownloadOutcome& outcome,
                          double nowSinceReferenceDate);
