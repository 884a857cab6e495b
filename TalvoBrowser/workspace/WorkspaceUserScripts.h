#pragma once
// The window's installed user scripts: which run where, changes to them,
// script downloads for the install screen, and the wrapped sources every page
// holds.
#include <sigc++/signal.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/HttpClient.h"
#include "runtime/LifetimeToken.h"
#include "userscripts/UserScriptDownloadError.h"
#include "userscripts/UserScriptState.h"
#include "workspace/WorkspacePages.h"

class WorkspaceUserScripts {
public:
  static constexpr std::uint64_t maximumDownloadBytes = 2'000'000;
  static constexpr int maximumRedirects = 5;
  using DownloadResult = std::expected<UserScriptRecord, UserScriptDownloadError>;

  struct Options {
    // Script downloads send no User-Agent of their own.
    runtime::HttpClient::Options http;
    // The whole exchange of a download.
    std::chrono::milliseconds downloadTimeout;
  };

  WorkspaceUserScripts(Options options, WorkspacePages pages);

  const UserScriptState& state() const { return state_; }
  const UserScriptPageSources& pageSources() const { return sources_; }

  // An absent scope means the global settings.
  UserScriptSelection selection(const std::optional<UserScriptScope>& scope) const { return state_.selection(scope); }
  std::vector<UserScriptRecord> scripts(const std::optional<UserScriptScope>& scope) const {
    return state_.scriptsFor(scope);
  }
  void setEnabled(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope);
  void reset(const UserScriptScope& scope);
  void install(const UserScriptRecord& record, const std::optional<UserScriptScope>& scope, bool reload);
  void update(const UserScriptRecord& record, bool reload);
  void remove(const std::string& id, bool reload);
  // Fetches and reads a script; installs nothing. The completion runs once on
  // the main loop unless this goes first.
  void download(const foundation::URL& url, std::function<void(DownloadResult)> completion);

  sigc::signal<void()> stateChanged;

private:
  void saveAndPush(bool reload);
  void downloaded(const foundation::URL& url, runtime::HttpResult result,
                  const std::function<void(DownloadResult)>& completion);

  WorkspacePages pages;
  UserScriptState state_;
  UserScriptPageSources sources_;
  std::chrono::milliseconds downloadTimeout;
  std::unique_ptr<runtime::HttpClient> client;
  runtime::LifetimeToken lifetime;
};
