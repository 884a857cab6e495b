#pragma once
// Makes the browsing agent's session for one page of the window: its toolbox
// works on the tab's page (found again through the workspace, so a closed tab
// leaves the agent with no page) and opens links in the workspace's hidden pages.
#include <memory>

#include "ai/TalvoAIClient.h"
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "workspace/BrowserWorkspace.h"

// The workspace's pages, site preferences and user scripts as the agent asks for them.
TalvoAgentWorkspace agentWorkspace(BrowserWorkspace& workspace);

std::shared_ptr<TalvoBrowserAgentSession> makeAgentSession(BrowserWorkspace& workspace, const TalvoAIPageContext& context,
                                                           ostrel::TabPrivacy privacy, nembra::WebPageModel& page,
                                                           const foundation::UUID& tabID,
                                                           TalvoAIClientOptions clientOptions);

// Drops the hidden page of a session the window lets go of.
void discardAgentBackgroundPage(const std::shared_ptr<TalvoBrowserAgentSession>& session);
