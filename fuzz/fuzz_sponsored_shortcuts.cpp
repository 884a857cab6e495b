// libFuzzer harness for what the sponsored-shortcut service and its pages
// send, and the records kept from them (built from its sources: see README).
// The first byte picks the reader, the rest is its input. Aborts on a broken
// promise:
// - an answer holds at most two candidates, each with an address key, no two alike;
// - a cleaned name is UTF-8, not empty, one line without outer white space,
//   and cleaning it again changes nothing;
// - a decoded page is UTF-8, and its title (when there is one) too;
// - a kept list is at most two named, keyed, distinct entries and sanitising
//   it again changes nothing;
// - a record that decodes encodes to a text that decodes to the same record.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>

#include "home/HomeSponsoredShortcutPolicy.h"
#include "home/HomeSponsoredShortcutStore.h"

#define SPONSORED_FUZZ_CHECK(condition, message)           \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

using Policy = HomeSponsoredShortcutPolicy;

// UTF-8, where U+0000 counts as a character (GLib's check stops at it).
bool isUtf8(std::string_view text) {
  for (std::size_t start = 0; start <= text.size();) {
    const auto nul = std::min(text.find('\0', start), text.size());
    if (!g_utf8_validate_len(text.data() + start, nul - start, nullptr)) return false;
    start = nul + 1;
  }
  return true;
}

void checkName(const std::optional<std::string>& name) {
  if (!name) return;
  SPONSORED_FUZZ_CHECK(!name->empty(), "empty name");
  SPONSORED_FUZZ_CHECK(isUtf8(*name), "name not UTF-8");
  SPONSORED_FUZZ_CHECK(g_utf8_strlen(name->data(), static_cast<gssize>(name->size())) >= 1, "no characters");
  SPONSORED_FUZZ_CHECK(name->front() != ' ' && name->back() != ' ', "outer space");
  SPONSORED_FUZZ_CHECK(name->find('\n') == std::string::npos, "two lines");
  SPONSORED_FUZZ_CHECK(Policy::cleanedName(*name) == name, "cleaning again changes the name");
}

void checkKept(const std::vector<HomeSponsoredShortcut>& kept) {
  SPONSORED_FUZZ_CHECK(kept.size() <= Policy::maximumEntries, "more than two kept");
  std::set<std::string> keys;
  for (const auto& entry : kept) {
    const auto key = Policy::addressKey(entry.url);
    SPONSORED_FUZZ_CHECK(key.has_value(), "kept without a key");
    SPONSORED_FUZZ_CHECK(keys.insert(*key).second, "kept twice");
    checkName(entry.name);
  }
  SPONSORED_FUZZ_CHECK(Policy::sanitized(kept) == kept, "sanitising is not a fixed point");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
  case 0: {
    const auto read = Policy::candidates(input);
    if (!read) break;
    SPONSORED_FUZZ_CHECK(read->candidates.size() <= Policy::maximumEntries, "more than two candidates");
    std::set<std::string> keys;
    std::vector<HomeSponsoredShortcut> named;
    for (const auto& candidate : read->candidates) {
      const auto key = Policy::addressKey(candidate.url);
      SPONSORED_FUZZ_CHECK(key.has_value(), "candidate without a key");
      SPONSORED_FUZZ_CHECK(keys.insert(*key).second, "candidate twice");
      if (auto entry = Policy::makeShortcut(candidate.configuredName, std::nullopt, candidate.url))
        named.push_back(std::move(*entry));
    }
    checkKept(Policy::sanitized(named));
    checkKept(Policy::merged(named, named, false, {"ads.example.com", "example.com"}));
    break;
  }
  case 1: {
    // A Content-Type line, then the page's bytes.
    const auto newline = input.find('\n');
    const auto contentType =
        newline == std::string_view::npos ? std::optional<std::string_view>() : std::optional(input.substr(0, newline));
    const auto bytes = newline == std::string_view::npos ? input : input.substr(newline + 1);
    const auto text = Policy::decodeText(bytes, contentType);
    SPONSORED_FUZZ_CHECK(text.has_value(), "Latin-1 always decodes");
    SPONSORED_FUZZ_CHECK(isUtf8(*text), "decoded text not UTF-8");
    const auto title = Policy::pageTitle(*text);
    if (title) SPONSORED_FUZZ_CHECK(isUtf8(*title), "title not UTF-8");
    checkName(Policy::cleanedName(title.value_or("")));
    break;
  }
  case 2: {
    checkName(Policy::cleanedName(input));
    checkName(Policy::fallbackName(input));
    if (Policy::isPublicHTTPSURL(input)) SPONSORED_FUZZ_CHECK(input.size() > 8, "public without a host");
    break;
  }
  case 3: {
    const auto record = HomeSponsoredShortcutStore::decodeCache(input);
    if (!record) break;
    checkKept(Policy::sanitized(record->shortcuts));
    const auto encoded = HomeSponsoredShortcutStore::encodeCache(*record);
    if (!encoded) break; // text that is not UTF-8, or an infinite time, is not written
    const auto again = HomeSponsoredShortcutStore::decodeCache(*encoded);
    SPONSORED_FUZZ_CHECK(again.has_value(), "an encoded record does not decode");
    SPONSORED_FUZZ_CHECK(*again == *record, "a record changes through encoding");
    break;
  }
  }
  return 0;
}
