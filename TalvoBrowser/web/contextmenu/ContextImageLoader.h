#pragma once
// Fetches the bytes of an image a context menu was opened on. "data" addresses
// are decoded in place; http and https ones are fetched with the page's
// cookies for each address on the way (CookieURLMatcher) and the page's own
// user agent, without any cache.
// Main thread only.
#include <webkit/webkit.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "nembra/WebPageModel.h"
#include "runtime/GLibOwnership.h"

// What a page lends the request: its network session, whose cookies go with
// it, and the user agent it was given (none when it uses the engine's own).
// The session is held, not its cookie manager, which does not keep it alive.
struct ContextImageRequestSource {
  runtime::GObjectRef<WebKitNetworkSession> session;
  std::optional<std::string> userAgent;

  // No page: no cookies and our own user agent.
  static ContextImageRequestSource of(const nembra::WebPageModel* page);
};

class ContextImageLoader {
public:
  static constexpr std::chrono::seconds timeout{15};
  // Larger answers are dropped, so a huge response cannot exhaust memory.
  static constexpr std::uint64_t maximumImageBytes = 64ull * 1024 * 1024;

  using Completion = std::function<void(std::optional<std::string>)>;

  ContextImageLoader();
  // Loads still running end; their completions are not called.
  ~ContextImageLoader();
  ContextImageLoader(const ContextImageLoader&) = delete;
  ContextImageLoader& operator=(const ContextImageLoader&) = delete;

  // The completion runs later on the main loop, exactly once (unless the
  // loader goes first), with the bytes or none: another scheme, a network
  // failure, a status outside 200 to 299, an empty or too large body.
  void load(const foundation::URL& url, const ContextImageRequestSource& source, Completion completion);

  std::size_t runningCount() const;

  struct Operation;

private:
  struct State;
  std::shared_ptr<State> state;
};

// One load whose completion always runs, however long its caller lives.
void loadContextImageData(const foundation::URL& url, const ContextImageRequestSource& source,
                          ContextImageLoader::Completion completion);
