#pragma once
// Values of the AI page remix: the result of applying or removing a style
// patch, the page's look as the remix tools read it, and the page key that
// ties both to one address.
#include "foundation/URL.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nembra {

struct WebAIRemixPatchResult {
  bool ok = false;
  std::string code;   // "OK", or why the page refused
  int styleCount = 0; // remix style elements of the patch (all patches after a clear)
  bool contentMatches = false;
  bool operator==(const WebAIRemixPatchResult&) const = default;
};

struct WebAIRemixVisualElement {
  std::string tag, role, text, foreground, background, fontSize, fontWeight;
  bool operator==(const WebAIRemixVisualElement&) const = default;
};

struct WebAIRemixVisualSnapshot {
  int viewportWidth = 0, viewportHeight = 0, scrollX = 0, scrollY = 0;
  std::string foreground, background, fontFamily, fontSize;
  std::map<std::string, std::string> cssVariables;
  std::vector<WebAIRemixVisualElement> visibleElements;
  bool operator==(const WebAIRemixVisualSnapshot&) const = default;
};

// scheme "://" host [":" port when not the scheme's default] path ("/" when
// empty, percent-decoded); http(s) with a host only. Query and fragment are no part of it.
std::optional<std::string> aiRemixPageKey(const foundation::URL& url);

} // namespace nembra
