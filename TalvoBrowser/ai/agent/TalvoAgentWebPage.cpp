/*
 * Passes the agent's page calls on to the web page model, which is looked up again through page()
 * for each call because it can vanish between two of them. Once it is gone, getters return neutral
 * values, calls with a completion still answer through it, and the remaining commands do nothing.
 * An owned page goes through the same lookup as a tab's page.
 */
#include "ai/agent/TalvoAgentWebPage.h"

namespace {

// With ok false this passes neither as applied nor as removed, although its style count is 0.
const nembra::WebAIRemixPatchResult pageGone{false, "PAGE_GONE", 0, false};

} // namespace

TalvoAgentWebPage::TalvoAgentWebPage(std::shared_ptr<nembra::WebPageModel> page) { own(std::move(page)); }

// Also for derived classes, which start from the default constructor without a resolver and have
// no page until they call this.
void TalvoAgentWebPage::own(std::shared_ptr<nembra::WebPageModel> page) {
  owned = std::move(page);
  // Read from owned, since page has been moved from. The raw pointer holds as long as owned does,
  // so the two must change together.
  resolve = [raw = owned.get()] { return raw; };
}

void TalvoAgentWebPage::load(const foundation::URL& url) {
  if (auto* p = page()) p->load(url);
}

bool TalvoAgentWebPage::isLoading() const {
  auto* p = page();
  return p && p->isLoading();
}

std::optional<std::string> TalvoAgentWebPage::errorMessage() const {
  auto* p = page();
  return p ? p->errorMessage() : std::nullopt;
}

std::optional<foundation::URL> TalvoAgentWebPage::currentURL() const {
  auto* p = page();
  return p ? p->currentURL() : std::nullopt;
}

std::string TalvoAgentWebPage::title() const {
  auto* p = page();
  return p ? p->title() : std::string();
}

int TalvoAgentWebPage::documentRevision() const {
  auto* p = page();
  // No page. A caller that compares revisions should ask exists() first, as the remix tools do.
  return p ? p->documentRevision() : -1;
}

void TalvoAgentWebPage::prepareForDestruction() {
  if (auto* p = page()) p->prepareForDestruction();
}

void TalvoAgentWebPage::visibleText(int maximumLength, std::function<void(std::string)> completion) {
  // The return matters: completion has been moved away here and must not be called below. With no
  // page, the completion runs before this method returns.
  if (auto* p = page()) return p->scripts().visibleText(maximumLength, std::move(completion));
  completion({});
}

void TalvoAgentWebPage::aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                                       std::function<void(nembra::WebAIPageSnapshot)> completion) {
  if (auto* p = page())
    return p->scripts().aiPageSnapshot(maximumTextLength, maximumLinkCount, maximumHTMLLength, std::move(completion));
  completion({});
}

void TalvoAgentWebPage::aiRemixVisualSnapshot(
    std::function<void(std::optional<nembra::WebAIRemixVisualSnapshot>)> completion) {
  if (auto* p = page()) return p->remix().visualSnapshot(std::move(completion));
  // An empty result lets the inspection go on without its visual summary.
  completion(std::nullopt);
}

void TalvoAgentWebPage::applyAIRemixCSS(const std::string& patchID, const std::string& css,
                                        const std::string& expectedPageKey, PatchCompletion completion) {
  // The page key is not compared here; it goes to the model along with the change.
  if (auto* p = page()) return p->remix().applyCSS(patchID, css, expectedPageKey, std::move(completion));
  completion(pageGone);
}

void TalvoAgentWebPage::removeAIRemixCSS(const std::string& patchID, const std::string& expectedPageKey,
                                         PatchCompletion completion) {
  if (auto* p = page()) return p->remix().removeCSS(patchID, expectedPageKey, std::move(completion));
  completion(pageGone);
}

void TalvoAgentWebPage::clearAIRemixCSS(const std::string& expectedPageKey, PatchCompletion completion) {
  if (auto* p = page()) return p->remix().clearCSS(expectedPageKey, std::move(completion));
  completion(pageGone);
}

void TalvoAgentWebPage::installAIRemixRefreshReplay(const std::string& id, const std::string& expectedPageKey,
                                                    const std::string& source) {
  // There is no completion, so the caller is not told when the page was already gone.
  if (auto* p = page()) p->remix().installRefreshReplay(id, expectedPageKey, source);
}

void TalvoAgentWebPage::removeAIRemixRefreshReplay(const std::string& id) {
  if (auto* p = page()) p->remix().removeRefreshReplay(id);
}

void TalvoAgentWebPage::clearAIRemixRefreshReplays() {
  if (auto* p = page()) p->remix().clearRefreshReplays();
}
