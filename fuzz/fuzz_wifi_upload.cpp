// libFuzzer harness for what a browser on the network sends the Wi-Fi
// transfer: the request bytes, cut into pieces where the first byte says, then
// the multipart body of what came out, for both targets, and the file-name
// cleaning on its own. Aborts on a broken promise: the reader never keeps more
// than the cap, an upload's name is never empty, "." or ".." and holds no
// slash, backslash or control character nor more bytes than the stored-name
// limit, its content is no larger than the per-file limit and lies inside the
// body, a head handed out for judging announces no more than the cap allows,
// the name read from a body still arriving is as clean as an upload's, and a
// shortened name is UTF-8, within its limit and ends as the name did
// (the extension) or begins as it did.
#include "reader/transfer/ReaderWifiMultipart.h"
#include "reader/transfer/ReaderWifiRequest.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

#define WIFI_FUZZ_CHECK(condition, message)                \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

constexpr std::size_t fuzzCap = 4096;

void checkUpload(const ReaderWifiRequest& request, ReaderWifiImportTarget target) {
  const auto upload = parseReaderWifiMultipartUpload(request, target);
  if (!upload) return;
  const auto& name = upload->fileName;
  WIFI_FUZZ_CHECK(!name.empty() && name != "." && name != "..", "unusable name accepted");
  WIFI_FUZZ_CHECK(name.find('/') == std::string::npos && name.find('\\') == std::string::npos, "path in name");
  for (const unsigned char c : name) WIFI_FUZZ_CHECK(c >= 0x20 && c != 0x7f, "control character in name");
  WIFI_FUZZ_CHECK(g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr), "name is not UTF-8");
  WIFI_FUZZ_CHECK(name.size() <= ReaderWifiLimits::maximumFileNameBytes, "name too long to store");
  WIFI_FUZZ_CHECK(upload->data.size() <= ReaderWifiLimits::maximumFileBytes, "file over the limit");
  WIFI_FUZZ_CHECK(request.body.find(upload->data) != std::string::npos, "content not from the body");
  WIFI_FUZZ_CHECK(readerWifiAccepts(name, target), "format not checked");
  // The moving parse gives the same upload.
  auto copy = request;
  const auto moved = parseReaderWifiMultipartUpload(std::move(copy), target);
  WIFI_FUZZ_CHECK(moved && *moved == *upload, "moving parse differs");
}

void checkArrivingName(std::string_view bodyStart) {
  const auto name = readerWifiArrivingFileName(bodyStart);
  if (!name) return;
  WIFI_FUZZ_CHECK(!name->empty() && name->find('/') == std::string::npos, "arriving name with a path");
  for (const unsigned char c : *name) WIFI_FUZZ_CHECK(c >= 0x20 && c != 0x7f, "control character in arriving name");
  WIFI_FUZZ_CHECK(g_utf8_validate(name->data(), static_cast<gssize>(name->size()), nullptr), "arriving name not UTF-8");
  WIFI_FUZZ_CHECK(name->size() <= ReaderWifiLimits::maximumFileNameBytes, "arriving name too long");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t step = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  ReaderWifiRequestReader reader(fuzzCap, fuzzCap / 4);
  ReaderWifiRequestReader::Outcome outcome = ReaderWifiRequestReader::NeedMore{};
  for (std::size_t at = 0; at < bytes.size(); at += step) {
    outcome = reader.append(bytes.substr(at, step));
    WIFI_FUZZ_CHECK(reader.bufferedBytes() <= fuzzCap + 1, "reader kept more than the cap");
    if (const auto* head = reader.arrivedHead()) {
      WIFI_FUZZ_CHECK(head->contentLength <= fuzzCap, "a head announcing more than the cap was handed out");
      if (data[0] & 1) reader.expectBody();
    }
    checkArrivingName(reader.bodyPrefix(fuzzCap / 2));
    if (!std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome)) break;
  }
  if (std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome)) outcome = reader.finish();
  WIFI_FUZZ_CHECK(!std::holds_alternative<ReaderWifiRequestReader::NeedMore>(outcome), "finish left it open");

  // The whole input as a body too, under a fixed boundary and the one the request named.
  ReaderWifiRequest direct{"POST", "/", {{"content-type", "multipart/form-data; boundary=B"}}, std::string(bytes)};
  checkUpload(direct, ReaderWifiImportTarget::books);
  checkUpload(direct, ReaderWifiImportTarget::downloads);
  checkArrivingName(bytes);
  if (const auto* request = std::get_if<ReaderWifiRequest>(&outcome)) {
    WIFI_FUZZ_CHECK(request->body.size() <= fuzzCap, "body over the cap");
    checkUpload(*request, ReaderWifiImportTarget::books);
    checkUpload(*request, ReaderWifiImportTarget::downloads);
  }

  const auto cleaned = readerWifiSanitizedFileName(bytes);
  WIFI_FUZZ_CHECK(g_utf8_validate(cleaned.data(), static_cast<gssize>(cleaned.size()), nullptr),
                  "cleaned name not UTF-8");
  WIFI_FUZZ_CHECK(cleaned.find('/') == std::string::npos, "slash in cleaned name");
  const std::size_t limit = 8 + data[0] % 64;
  const auto shortened = readerWifiShortenedFileName(cleaned, limit);
  WIFI_FUZZ_CHECK(shortened.size() <= limit, "shortened name over its limit");
  WIFI_FUZZ_CHECK(g_utf8_validate(shortened.data(), static_cast<gssize>(shortened.size()), nullptr),
                  "shortened name not UTF-8");
  if (cleaned.size() <= limit) WIFI_FUZZ_CHECK(shortened == cleaned, "a name that fits was changed");
  const auto dot = cleaned.rfind('.');
  if (dot != std::string::npos && dot > 0 && cleaned.size() - dot <= limit / 2)
    WIFI_FUZZ_CHECK(std::string_view(shortened).ends_with(std::string_view(cleaned).substr(dot)), "extension lost");
  return 0;
}
