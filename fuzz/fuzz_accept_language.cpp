// libFuzzer harness for the Accept-Language value a browser on the network
// sends the Wi-Fi transfer, from which the upload page picks its language.
// Aborts on a broken promise: the answer is always one of the app languages.
#include "language/AppLanguage.h"
#include "reader/transfer/ReaderWifiHTTPResponse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view header(reinterpret_cast<const char*>(data), size);
  const std::string tag = readerwifihttp::pageLanguage(header);
  for (const auto& choice : AppLanguage::choices()) {
    if (choice.tag == tag) return 0;
  }
  std::fprintf(stderr, "check failed: \"%s\" is not an app language\n", tag.c_str());
  std::abort();
}
