#pragma once
// The one web page of the Wi-Fi transfer, in one of the app languages, for books or
// for downloads: a self-contained document (inline style and script, nothing
// fetched but the uploads) that lets a browser choose, drop or paste files and
// uploads each in a request of its own. Rebuilt for every answer; any thread.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reader/transfer/ReaderWifiImportTarget.h"

struct ReaderWifiTransferPageCopy {
  std::string appName, title, choose, formats, allFormats, limit, upload, fileList, fileSize, status, empty, waiting,
      uploading, done, failed, unsupported, tooLarge;
  std::string pasteHintHTML; // markup, inserted as it is
};

struct ReaderWifiTransferPageNotice {
  std::string message; // plain text
  bool isError = false;
};

namespace readerwifipage {

// The page in the language of the tag (one of AppLanguage::choices(); texts from the "wifiPage." keys).
std::string html(std::string_view tag, const std::optional<ReaderWifiTransferPageNotice>& notice,
                 ReaderWifiImportTarget target);
ReaderWifiTransferPageCopy copy(std::string_view tag, ReaderWifiImportTarget target);
// accept=".txt,.epub,.zip,.rar" for the extensions given.
std::string acceptAttribute(std::span<const std::string_view> extensions);
// A JSON array of JSON strings.
std::string jsonArray(std::span<const std::string_view> values);
// A JSON string that is also safe inside a script element ("<" escaped).
std::string jsonString(std::string_view value);
std::string escapedHTML(std::string_view text);

} // namespace readerwifipage
