#pragma once
// What the download manager publishes for the window to show: the question
// before a download is written, and the notices after it ended.
#include <string>

#include "foundation/UUID.h"

struct BrowserDownloadConfirmation {
  foundation::UUID id; // the download that asks
  std::string fileName;
  bool isRedownload = false; // a finished copy of this file from this address is still stored

  bool operator==(const BrowserDownloadConfirmation&) const = default;
};

struct BrowserDownloadCompletion {
  foundation::UUID id; // the finished record
  std::string fileName;

  bool operator==(const BrowserDownloadCompletion&) const = default;
};

struct BrowserDownloadFailureNotice {
  foundation::UUID id; // fresh for every notice, not a record id

  bool operator==(const BrowserDownloadFailureNotice&) const = default;
};
