#pragma once
// Turns the selected tab's page into an AI context: title and address at
// once, text, links and markup from the page's snapshot. The context arrives
// only while the same tab is still selected and shows the same page at the
// same address; a page that moved on meanwhile gives nothing.
#include <functional>

#include "ai/TalvoAIModels.h"
#include "runtime/LifetimeToken.h"
#include "workspace/WorkspaceTabs.h"

struct BrowserAIPageCaptureRequest {
  foundation::UUID tabID;
  nembra::WebPageModel* page = nullptr;
  foundation::URL url;
};

// The selected tab's page and its address, when it has both (an AI tab has none).
std::optional<BrowserAIPageCaptureRequest> selectedAIPageCapture(WorkspaceTabs& tabs);

void captureAIPageContext(WorkspaceTabs& tabs, const runtime::LifetimeToken& lifetime,
                          const BrowserAIPageCaptureRequest& request, std::function<void(TalvoAIPageContext)> captured);
