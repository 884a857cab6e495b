// Installed user scripts of the window: which run where, changes to them, and
// the wrapped sources handed to every page.
#include <glib.h>

#include "workspace/BrowserWorkspace.h"

UserScriptSelection BrowserWorkspace::enabledUserScriptIDs(const std::optional<UserScriptScope>& scope) const {
  const auto global = userScriptState_.globallyEnabledScriptIDs();
  if (!scope) return UserScriptSelection{global, false};
  const auto it = userScriptState_.domainEnabledScriptIDs.find(scope->domain);
  if (it == userScriptState_.domainEnabledScriptIDs.end()) return UserScriptSelection{global, false};
  return UserScriptSelection{it->second, it->second != global};
}

std::vector<UserScriptRecord> BrowserWorkspace::userScripts(const std::optional<UserScriptScope>& scope) const {
  if (!scope) return userScriptState_.scripts;
  const auto domain = UserScriptRecord::normalizedDomain(scope->domain);
  if (!domain) return userScriptState_.scripts;
  std::vector<UserScriptRecord> listed;
  for (const auto& record : userScriptState_.scripts) {
    const bool concerns = std::any_of(record.matchRules.begin(), record.matchRules.end(), [&](const auto& rule) {
      const auto host = UserScriptRecord::matchPatternHost(rule);
      return !host || *host == *domain || host->ends_with("." + *domain) || domain->ends_with("." + *host);
    });
    if (concerns) listed.push_back(record);
  }
  return listed;
}

void BrowserWorkspace::setUserScript(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope) {
  const auto script = std::find_if(userScriptState_.scripts.begin(), userScriptState_.scripts.end(),
                                   [&](const auto& record) { return record.id == id; });
  if (scope) {
    auto ids = enabledUserScriptIDs(scope).enabledScriptIDs;
    if (enabled) ids.insert(id);
    else ids.erase(id);
    userScriptState_.domainEnabledScriptIDs[scope->domain] = std::move(ids);
    // A script that runs on this site alone follows the site's switch everywhere.
    if (script != userScriptState_.scripts.end() && script->isConfined(scope->domain)) script->isEnabled = enabled;
  } else if (script != userScriptState_.scripts.end()) {
    script->isEnabled = enabled;
    for (auto& [domain, ids] : userScriptState_.domainEnabledScriptIDs) {
      if (enabled) ids.insert(id);
      else ids.erase(id);
    }
  }
  saveAndPushUserScripts(true);
}

void BrowserWorkspace::resetUserScripts(const UserScriptScope& scope) {
  userScriptState_.domainEnabledScriptIDs.erase(scope.domain);
  saveAndPushUserScripts(true);
}

void BrowserWorkspace::installUserScript(const UserScriptRecord& record, const std::optional<UserScriptScope>& scope,
                                         bool reload) {
  userScriptState_ = userScriptState_.install(record, scope);
  saveAndPushUserScripts(reload);
}

void BrowserWorkspace::updateUserScript(const UserScriptRecord& record, bool reload) {
  std::erase_if(userScriptState_.scripts, [&](const auto& r) { return r.id == record.id; });
  userScriptState_.scripts.insert(userScriptState_.scripts.begin(), record);
  saveAndPushUserScripts(reload);
}

void BrowserWorkspace::deleteUserScript(const std::string& id, bool reload) {
  std::erase_if(userScriptState_.scripts, [&](const auto& r) { return r.id == id; });
  for (auto& [domain, ids] : userScriptState_.domainEnabledScriptIDs) ids.erase(id);
  saveAndPushUserScripts(reload);
}

void BrowserWorkspace::saveAndPushUserScripts(bool reload) {
  userScriptState_.save();
  userScriptStateChanged.emit();
  pushUserScripts(reload);
}

void BrowserWorkspace::pushUserScripts(bool reload) {
  userScriptSources = UserScriptState::pageScriptSources(userScriptState_);
  for (auto& [id, page] : pages) page->setUserScripts(userScriptSources.documentStart, userScriptSources.documentEnd, reload);
}

void BrowserWorkspace::downloadUserScript(const foundation::URL& url,
                                          std::function<void(UserScriptDownloadResult)> completion) {
  runtime::HttpRequest request;
  request.url = url.string();
  request.headers = {{"Accept", "text/javascript, application/javascript, text/plain, */*"}};
  request.timeout = userScriptDownloadTimeout;
  request.maxBodyBytes = maximumUserScriptBytes;
  request.maxRedirects = 5;
  std::weak_ptr<BrowserWorkspace*> weak = self;
  userScriptClient->send(std::move(request), [weak, url, completion = std::move(completion)](runtime::HttpResult result) {
    const auto owner = weak.lock();
    if (!owner || !*owner) return;
    (*owner)->userScriptDownloaded(url, std::move(result), completion);
  });
}

void BrowserWorkspace::userScriptDownloaded(const foundation::URL& url, runtime::HttpResult result,
                                            const std::function<void(UserScriptDownloadResult)>& completion) {
  if (!result) {
    completion(std::unexpected(userScriptDownloadError(result.error())));
    return;
  }
  const auto& body = result->body;
  const bool readable = result->isSuccess() && body.size() <= maximumUserScriptBytes &&
                        g_utf8_validate_len(body.data(), body.size(), nullptr) &&
                        UserScriptRecord::hasMetadataBlock(body);
  if (!readable) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  const auto host = url.host();
  const std::string origin = host && !host->empty() ? *host : url.string();
  const auto parsed = UserScriptRecord::fromSource(body, origin, nullptr, url);
  if (!parsed) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  std::optional<UserScriptRecord> installed;
  for (const auto& record : userScriptState_.scripts)
    if (record.updateURL == url) {
      installed = record;
      break;
    }
  if (!installed) installed = userScriptState_.installedScript(*parsed);
  auto record = UserScriptRecord::fromSource(body, origin, installed ? &*installed : nullptr, url);
  if (!record) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  // A new script arrives switched on; an update keeps the installed script's choice.
  if (!installed) record->isEnabled = true;
  completion(std::move(*record));
}
