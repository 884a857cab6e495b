/*
 * Takes an AI context from a page in two steps: the first notes tab, page and address at once, the
 * second asks for a snapshot and checks its answer against those notes.
 */
#include "window/BrowserAIPageCapture.h"

#include "window/BrowserAICenter.h"

std::optional<BrowserAIPageCaptureRequest> selectedAIPageCapture(WorkspaceTabs& tabs) {
  const auto tab = tabs.selectedTab();
  // The workspace's own page only: asking here must not make one.
  auto* page = tab ? tabs.page(tab->id) : nullptr;
  if (!page || !page->currentURL()) return std::nullopt;
  return BrowserAIPageCaptureRequest{tab->id, page, *page->currentURL()};
}

void captureAIPageContext(WorkspaceTabs& tabs, const runtime::LifetimeToken& lifetime,
                          const BrowserAIPageCaptureRequest& request,
                          std::function<void(TalvoAIPageContext)> captured) {
  auto* page = request.page;
  // The callback runs later, so it copies the request, while tabs is held by reference and must
  // outlive it.
  page->scripts().aiPageSnapshot(
      BrowserAICenter::snapshotTextLength, BrowserAICenter::snapshotLinkCount, BrowserAICenter::snapshotHTMLLength,
      lifetime.guard([&tabs, request, captured = std::move(captured)](nembra::WebAIPageSnapshot snapshot) {
        const auto selected = tabs.selectedTab();
        if (!selected || selected->id != request.tabID) return;
        // The pointer is compared before it is dereferenced: request.page is used only if the
        // workspace still returns it for this tab.
        if (tabs.page(request.tabID) != request.page || request.page->currentURL() != request.url) return;
        TalvoAIPageContext context(request.page->title(), request.url);
        context.visibleText = std::move(snapshot.text);
        context.links = std::move(snapshot.links);
        context.sanitizedHTML = std::move(snapshot.html);
        captured(std::move(context));
      }));
}
