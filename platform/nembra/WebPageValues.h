#pragma once
// Plain values that pages hand to their callers.
#include "foundation/URL.h"
#include "foundation/UUID.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nembra {

// Why a load failed, as the error page words it.
enum class WebPageErrorKind {
  offline,
  siteNotFound,
  connectionRefused,
  timedOut,
  connectionReset,
  unreachable,
  certificate,
  tlsHandshake, // no secure connection came about, e.g. https to a plain HTTP server
  memoryLimit,  // the engine ended the page's process for using too much memory
  unresponsive, // the page's process stopped answering and was ended
  generic,
};

// A failed load: its kind, the engine's own words for logs (never shown), and
// the address that failed, which is not the current one when nothing was
// committed, so a retry knows what to load.
struct WebPageLoadError {
  WebPageErrorKind kind = WebPageErrorKind::generic;
  std::string detail;
  std::optional<foundation::URL> address;
  bool operator==(const WebPageLoadError&) const = default;
};

enum class WebFindNavigation { none, previous, next };

struct WebFindMatchState {
  int currentMatch = 0; // 1-based; 0 when nothing matches
  int totalMatches = 0;
  bool operator==(const WebFindMatchState&) const = default;
};

// A sign-in challenge waiting for submitHTTPAuthentication or cancelHTTPAuthentication.
struct WebHTTPAuthenticationRequest {
  foundation::UUID id;
  std::string host;
  std::optional<std::string> realm;
  bool retry = false; // the credentials given for the previous challenge were refused
  bool operator==(const WebHTTPAuthenticationRequest&) const = default;
};

struct WebPageContextElement {
  enum class Kind { link, image, linkedImage };
  Kind kind = Kind::link;
  std::optional<foundation::URL> url;      // the link, or the image when there is no link
  std::optional<foundation::URL> imageURL; // the image of an image element
  std::string text;                        // link text or image alternative text
  bool operator==(const WebPageContextElement&) const = default;
};

struct WebPageScrollSample {
  double offsetY = 0; // CSS pixels from the top of the document
  double viewportHeight = 0;
  double contentHeight = 0;
  bool operator==(const WebPageScrollSample&) const = default;
};

// "page/total" of the viewport in the document ("3/12"); empty without a
// viewport. The page gives the numbers: any double, however large.
std::string webPageInfoText(const WebPageScrollSample& sample);

// The page script's scroll report ("talvoScroll"): a JSON object with
// offsetY, viewportHeight, contentHeight (a missing or non-number field is 0)
// and "scrolled" (false for start and resize reports). None when it is not
// an object.
struct WebPageScrollMessage {
  WebPageScrollSample sample;
  bool scrolled = true;
};
std::optional<WebPageScrollMessage> webPageScrollMessage(std::string_view text);

struct WebAIPageLink {
  std::string text;
  std::string href;
  bool operator==(const WebAIPageLink&) const = default;
};

struct WebAIPageSnapshot {
  std::string text;
  std::vector<WebAIPageLink> links;
  std::string html;
  bool operator==(const WebAIPageSnapshot&) const = default;
};

struct WebEPUBDocumentSnapshot {
  struct Block {
    enum class Kind { heading, paragraph, quote, preformatted, listItem, image };
    Kind kind = Kind::paragraph;
    std::string text;
    std::optional<foundation::URL> imageURL;
    bool operator==(const Block&) const = default;
  };
  std::string title;
  foundation::URL url;
  std::vector<Block> blocks;
  bool operator==(const WebEPUBDocumentSnapshot&) const = default;
};

// The first two cases are successes; unavailable means the page has nothing to read.
enum class WebReaderModeToggleResult { enabled, disabled, unavailable, failed };

enum class FlashMemoryChoice { useNative, retry, cancel };

// Where an embedded player's stage sits in the page, in CSS pixels.
struct WebFlashStageGeometry {
  std::string id;
  double x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WebFlashStageGeometry&) const = default;
};

} // namespace nembra
