#pragma once
// Makes the browsing agent's session for one page of the window: its toolbox
// works on the tab's page (found again through the workspace, so a closed tab
// leaves the agent with no page) and opens links in the workspace's hidden pages.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/TalvoAIClient.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "workspace/WorkspaceSiteSettings.h"
#include "workspace/WorkspaceTabs.h"
#include "workspace/WorkspaceUserScripts.h"

// The parts of the window's workspace the agent works with.
struct BrowserAgentParts {
  WorkspaceTabs& tabs;
  WorkspaceSiteSettings& siteSettings;
  WorkspaceUserScripts& userScripts;
};

// The workspace's pages, site preferences and user scripts as the agent asks for them.
TalvoAgentWorkspace agentWorkspace(BrowserAgentParts workspace);

// The window's answer to the agent's speak tool: the text, its title, the context's address and whether
// the tab is private.
using AgentSpeakHook = std::function<void(const std::string&, const std::optional<std::string>&,
                                          const foundation::URL&, bool)>;

// An empty speak hook leaves the agent without speech.
std::shared_ptr<TalvoBrowserAgentSession>
makeAgentSession(BrowserAgentParts workspace, const TalvoAIPageContext& context, ostrel::TabPrivacy privacy,
                 nembra::WebPageModel& page, const foundation::UUID& tabID, TalvoAIClientOptions clientOptions,
                 AgentSpeakHook speak = {});

// Drops the hidden page of a session the window lets go of.
void discardAgentBackgroundPage(const std::shared_ptr<TalvoBrowserAgentSession>& session);
