#pragma once
// The network side of the sponsored tiles: one exchange with the service,
// then, for an entry the service did not name, its page's title, one page
// after the other. Every failure yields nothing; nothing is logged or shown.
// Main thread; completions run later on the main loop and never after the
// service is gone.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/HomeSponsoredShortcutPolicy.h"
#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"

class HomeSponsoredShortcutService {
public:
  using RefreshCompletion = std::function<void(std::optional<HomeSponsoredRefresh>)>;
  using TitleCompletion = std::function<void(std::optional<std::string>)>;
  using DataCompletion = std::function<void(std::optional<runtime::HttpResponse>)>;

  // tlsDatabase: certificates to trust in place of the system's (tests); null: the system's.
  explicit HomeSponsoredShortcutService(HomeSponsoredServiceSettings settings, GTlsDatabase* tlsDatabase = nullptr);
  ~HomeSponsoredShortcutService();
  HomeSponsoredShortcutService(const HomeSponsoredShortcutService&) = delete;
  HomeSponsoredShortcutService& operator=(const HomeSponsoredShortcutService&) = delete;

  const HomeSponsoredServiceSettings& settings() const { return serviceSettings; }

  void fetchRefresh(const std::string& language, const std::string& acceptLanguage,
                    const std::vector<std::string>& held, RefreshCompletion completion);
  void fetchPageTitle(const std::string& address, const std::string& acceptLanguage, TitleCompletion completion);
  // One GET within 3 s and 128 KiB, redirects only as the policy allows: a
  // 2xx answer with its body, or nothing.
  void fetchData(runtime::HttpRequest request, const HomeSponsoredRedirectPolicy& policy, runtime::HttpClient& client,
                 DataCompletion completion);

private:
  struct Refresh;
  // Names the next candidate (a title fetch when the service gave no name); the last one answers.
  void nameNext(const std::shared_ptr<Refresh>& refresh);

  HomeSponsoredServiceSettings serviceSettings;
  // The service is asked without a User-Agent of our own; page titles with a browser's.
  std::unique_ptr<runtime::HttpClient> serviceClient;
  std::unique_ptr<runtime::HttpClient> titleClient;
  runtime::LifetimeToken lifetime;
};
