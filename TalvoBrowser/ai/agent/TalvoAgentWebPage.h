#pragma once
// A web view page as the browsing agent sees it. The page is found again at
// each use: a tab's page through the workspace (gone once the tab closes or
// changes page), a hidden page held by the agent itself.
#include <functional>
#include <memory>

#include "ai/agent/TalvoAgentPage.h"
#include "nembra/WebPageModel.h"

class TalvoAgentWebPage : public TalvoAgentPage {
public:
  // resolve gives the page while it lives, else null.
  explicit TalvoAgentWebPage(std::function<nembra::WebPageModel*()> resolve) : resolve(std::move(resolve)) {}
  // A page this object owns.
  explicit TalvoAgentWebPage(std::shared_ptr<nembra::WebPageModel> owned);

  bool exists() const override { return page() != nullptr; }
  void load(const foundation::URL& url) override;
  bool isLoading() const override;
  std::optional<std::string> errorMessage() const override;
  std::optional<foundation::URL> currentURL() const override;
  std::string title() const override;
  int documentRevision() const override;
  void prepareForDestruction() override;
  void visibleText(int maximumLength, std::function<void(std::string)> completion) override;
  void aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                      std::function<void(nembra::WebAIPageSnapshot)> completion) override;
  void aiRemixVisualSnapshot(std::function<void(std::optional<nembra::WebAIRemixVisualSnapshot>)> completion) override;
  void applyAIRemixCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                       PatchCompletion completion) override;
  void removeAIRemixCSS(const std::string& patchID, const std::string& expectedPageKey,
                        PatchCompletion completion) override;
  void clearAIRemixCSS(const std::string& expectedPageKey, PatchCompletion completion) override;
  void installAIRemixRefreshReplay(const std::string& id, const std::string& expectedPageKey,
                                   const std::string& source) override;
  void removeAIRemixRefreshReplay(const std::string& id) override;
  void clearAIRemixRefreshReplays() override;

protected:
  TalvoAgentWebPage() = default;
  void own(std::shared_ptr<nembra::WebPageModel> page);
  nembra::WebPageModel* page() const { return resolve ? resolve() : nullptr; }

private:
  std::shared_ptr<nembra::WebPageModel> owned;
  std::function<nembra::WebPageModel*()> resolve;
};
