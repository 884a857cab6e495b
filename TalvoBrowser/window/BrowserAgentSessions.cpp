/*
 * Builds an agent session for one tab's page and takes its background page down again.
 * makeAgentSession() joins a page lookup, the workspace callbacks from agentWorkspace() and an
 * optional speech callback into a toolbox, which the session then owns.
 */
#include "window/BrowserAgentSessions.h"

#include "ai/agent/TalvoAgentWebPage.h"

// Each callback copies `workspace`, but that copies references only: the three workspace parts
// must outlive the returned callbacks.
TalvoAgentWorkspace agentWorkspace(BrowserAgentParts workspace) {
  return {
      .sitePreferences =
          [workspace](const foundation::URL& url) { return workspace.siteSettings.sitePreferences().preferences(url); },
      .setSitePreferences =
          [workspace](const nembra::WebSitePreferences& preferences, const foundation::URL& url) {
            workspace.siteSettings.setSitePreferences(preferences, url);
          },
      .installUserScript = [workspace](const UserScriptRecord& record, const std::optional<UserScriptScope>& scope,
                                       bool reload) { workspace.userScripts.install(record, scope, reload); },
  };
}

std::shared_ptr<TalvoBrowserAgentSession> makeAgentSession(BrowserAgentParts workspace,
                                                           const TalvoAIPageContext& context,
                                                           ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                                                           const foundation::UUID& tabID,
                                                           TalvoAIClientOptions clientOptions, AgentSpeakHook speak) {
  // The raw pointer is compared, not dereferenced: the page is handed out only while the tab still
  // holds that same one. A closed tab or a replaced page gives null.
  auto source = std::make_shared<TalvoAgentWebPage>([workspace, tabID, raw = &page]() -> nembra::WebPageModel* {
    return workspace.tabs.page(tabID) == raw ? raw : nullptr;
  });
  auto toolbox = std::make_unique<TalvoBrowserAgentToolbox>(TalvoBrowserAgentToolboxInputs{
      .context = context,
      .privacy = privacy,
      .workspace = agentWorkspace(workspace),
      .sourcePage = std::move(source),
      .speak = speak ? [speak, url = context.url(), isPrivate = privacy == ostrel::TabPrivacy::privateBrowsing](
                           const std::string& text, const std::optional<std::string>& title) {
        // Address and privacy were fixed when the session was made, so later navigation does not
        // change what is reported.
        speak(text, title, url, isPrivate);
      } : std::function<void(const std::string&, const std::optional<std::string>&)>{},
  });
  return std::make_shared<TalvoBrowserAgentSession>(std::move(toolbox),
                                                    TalvoBrowserAgentSession::clientModelCall(clientOptions), context);
}

void discardAgentBackgroundPage(const std::shared_ptr<TalvoBrowserAgentSession>& session) {
  if (!session) return;
  // The session is cancelled before the page it may be using is dropped.
  session->cancel();
  session->discardBackgroundPage();
}
