// (c) The strict URL parser, URL components, percent-encoding and the
// address-bar input resolver. Input: one selector byte, then text split in two
// at the first NUL (typed text, then a base or search template).
#include <glib.h>

#include <string>
#include <string_view>

#include "browser-model/BrowserInputResolver.h"
#include "browser-model/UnicodeText.h"
#include "foundation/PercentEncoding.h"
#include "foundation/URL.h"
#include "foundation/URLComponents.h"
#include "fuzz/FuzzCheck.h"

using foundation::URL;

namespace {

// Results are dropped on purpose: the accessors only have to survive whatever the parser accepted,
// so a crash or a sanitizer report is the only way this step fails.
void touch(const URL& url) {
  (void)url.scheme();
  (void)url.user();
  (void)url.password();
  (void)url.host();
  (void)url.port();
  (void)url.path();
  (void)url.query();
  (void)url.fragment();
  (void)url.lowercasedHost();
  (void)url.queryItems();
  (void)url.decodedPath();
  (void)url.lastPathComponent();
  (void)url.filePath();
  (void)url.absoluteURL();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto selector = data[0];
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto nul = all.find('\0');
  // Without a NUL, nul is npos and substr takes everything, leaving second empty. With one,
  // "ab\0c" gives "ab" and "c"; later NULs stay in second, while first never holds one.
  const std::string_view first = all.substr(0, nul);
  const std::string_view second = nul == std::string_view::npos ? std::string_view() : all.substr(nul + 1);

  if (auto url = URL::parse(first)) {
    touch(*url);
    // A base without a scheme is itself relative, so nothing absolute could be resolved against
    // it; such input skips the resolving step.
    if (auto base = URL::parse(second); base && base->scheme()) {
      if (auto resolved = URL::parse(first, *base)) {
        touch(*resolved);
        fuzzCheck(URL::parse(resolved->string()).has_value(), "a resolved URL's absolute text does not parse");
      }
    }
    const foundation::URLComponents fromURL(*url);
    (void)fromURL.string();
  }
  if (auto components = foundation::URLComponents::parse(first)) {
    (void)components->queryItems();
    const auto text = components->string();
    // Must come before the next line, which dereferences text.
    fuzzCheck(text.has_value(), "parsed components do not form a reference again");
    fuzzCheck(URL::parse(*text).has_value(), "the text of parsed components does not parse");
    // The halves swap roles here, second as the item's name and first as its value, so the setters
    // get raw text that no parser has accepted.
    components->setQueryItems(std::vector<foundation::URLQueryItem>{{std::string(second), std::string(first)}});
    components->setFragment(second);
    components->setPath(second);
    // Set parts may fail to form a reference, and that is allowed; only text that does come out
    // has to parse.
    if (const auto rebuilt = components->string())
      fuzzCheck(URL::parse(*rebuilt).has_value(), "set parts give text that does not parse");
  }

  // Every character set encodes to text that decodes back (valid UTF-8 only).
  if (g_utf8_validate(first.data(), static_cast<gssize>(first.size()), nullptr)) {
    // The remainder keeps the cast within 0 to 6: a selector of 9 picks set 2. The UTF-8 check
    // above cannot fail over a NUL, since first ends before it.
    const auto set = static_cast<foundation::URLCharacterSet>(selector % 7);
    const auto encoded = foundation::percentEncode(first, set);
    const auto decoded = foundation::percentDecode(encoded);
    fuzzCheck(decoded && *decoded == first, "percent-encoding does not decode back");
  }
  (void)foundation::detail::removeDotSegments(first);

  // A typed text with a valid search template always gives an address.
  const ostrel::BrowserInputResolver resolver("https://search.example/find?x=1");
  const auto viaTemplate = resolver.resolve(first, "https://search.example/find?q=%s&x=1");
  const auto viaBase = resolver.resolve(first);
  // Blank text may resolve to nothing. Any other text must give an address, even when it is not
  // valid UTF-8, because this check stands outside the UTF-8 condition above.
  if (!ostrel::text::trimmingWhiteSpace(first).empty()) {
    fuzzCheck(viaTemplate.has_value(), "a typed text gives no address with a valid search template");
    fuzzCheck(viaBase.has_value(), "a typed text gives no address with a valid search base");
  }
  if (viaTemplate) touch(*viaTemplate);
  (void)resolver.resolve(first, second);
  return 0;
}
