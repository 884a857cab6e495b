// Installed user scripts of the window: changes to them, downloads, and the
// wrapped sources handed to every page.
#include "workspace/WorkspaceUserScripts.h"

#include <glib.h>

#include "runtime/UserDefaults.h"

// Keeps one set of user scripts in step across the saved settings, the listeners and the open
// pages. Each change edits state_ and then goes through saveAndPush, which saves, signals,
// rebuilds sources_ and hands them to the pages. Downloads stand apart: download sends the
// request, downloaded checks the answer and gives the completion a record or an error. They only
// read state_, so a caller has to pass the record to install or update to keep it. state_ is
// loaded before sources_, which is built from it.
WorkspaceUserScripts::WorkspaceUserScripts(Options options, WorkspacePages pages)
    : pages(std::move(pages)), state_(UserScriptState::load(runtime::UserDefaults::standard())),
      sources_(UserScriptState::pageScriptSources(state_)), downloadTimeout(options.downloadTimeout) {
  options.http.userAgent.clear();
  client = std::make_unique<runtime::HttpClient>(options.http);
}

void WorkspaceUserScripts::setEnabled(const std::string& id, bool enabled, const std::optional<UserScriptScope>& scope) {
  state_.setScriptEnabled(id, enabled, scope);
  saveAndPush(true);
}

void WorkspaceUserScripts::reset(const UserScriptScope& scope) {
  state_.resetSite(scope);
  saveAndPush(true);
}

void WorkspaceUserScripts::install(const UserScriptRecord& record, const std::optional<UserScriptScope>& scope,
                                   bool reload) {
  // Unlike the other changes, this one returns a new state, which has to be assigned back before
  // it is saved.
  state_ = state_.install(record, scope);
  saveAndPush(reload);
}

void WorkspaceUserScripts::update(const UserScriptRecord& record, bool reload) {
  state_.replaceScript(record);
  saveAndPush(reload);
}

void WorkspaceUserScripts::remove(const std::string& id, bool reload) {
  state_.removeScript(id);
  saveAndPush(reload);
}

void WorkspaceUserScripts::saveAndPush(bool reload) {
  state_.save();
  // Handlers run before sources_ is rebuilt: in them state() is already new, while pageSources()
  // still gives the former sources.
  stateChanged.emit();
  sources_ = UserScriptState::pageScriptSources(state_);
  pages.forEach([&](nembra::WebPageModel& page) { page.setUserScripts(sources_.documentStart, sources_.documentEnd, reload); });
}

void WorkspaceUserScripts::download(const foundation::URL& url,
                                          std::function<void(DownloadResult)> completion) {
  runtime::HttpRequest request;
  request.url = url.string();
  request.headers = {{"Accept", "text/javascript, application/javascript, text/plain, */*"}};
  request.timeout = downloadTimeout;
  request.maxBodyBytes = maximumDownloadBytes;
  request.maxRedirects = maximumRedirects;
  // The url is captured by value, as the caller's reference may be gone when the answer comes.
  client->send(std::move(request), lifetime.guard([this, url, completion = std::move(completion)](
                                                      runtime::HttpResult result) { downloaded(url, std::move(result), completion); }));
}

void WorkspaceUserScripts::downloaded(const foundation::URL& url, runtime::HttpResult result,
                                            const std::function<void(DownloadResult)>& completion) {
  if (!result) {
    completion(std::unexpected(userScriptDownloadError(result.error())));
    return;
  }
  const auto& body = result->body;
  // The checks stop at the first failure, so the metadata search sees only valid UTF-8. A zero
  // byte fails the validation too. An HTTP error status ends in the same cannotParseResponse as a
  // text without a metadata block.
  const bool readable = result->isSuccess() && body.size() <= maximumDownloadBytes &&
                        g_utf8_validate_len(body.data(), body.size(), nullptr) &&
                        UserScriptRecord::hasMetadataBlock(body);
  if (!readable) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  const auto host = url.host();
  const std::string origin = host && !host->empty() ? *host : url.string();
  // This first parse only serves to find an installed match; the record handed on comes from the
  // second parse, which is given that match.
  const auto parsed = UserScriptRecord::fromSource(body, origin, nullptr, url);
  if (!parsed) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  std::optional<UserScriptRecord> installed;
  // A script with the same update URL wins over the match by installedScript below; with several,
  // the first in the list is taken.
  for (const auto& record : state_.scripts)
    if (record.updateURL == url) {
      installed = record;
      break;
    }
  if (!installed) installed = state_.installedScript(*parsed);
  auto record = UserScriptRecord::fromSource(body, origin, installed ? &*installed : nullptr, url);
  if (!record) {
    completion(std::unexpected(UserScriptDownloadError::cannotParseResponse));
    return;
  }
  // A new script arrives switched on; an update keeps the installed script's choice.
  if (!installed) record->isEnabled = true;
  completion(std::move(*record));
}
