#pragma once
// The window's content blocking: the settings with their per-site choices,
// filter-list downloads, and the compiled rule list handed to every page.
#include <sigc++/signal.h>
#include <sigc++/trackable.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "contentblocking/AdBlockState.h"
#include "runtime/HttpClient.h"
#include "workspace/WorkspacePages.h"

class AdBlockRuleCompileQueue;
class AdBlockSubscriptionDownloads;
struct AdBlockDownloadOutcome;

class WorkspaceContentBlocking : public sigc::trackable {
public:
  // Loads the stored settings and starts the first compile; pages made
  // before it ends receive the rules when it does.
  WorkspaceContentBlocking(const runtime::HttpClient::Options& http, WorkspacePages pages);
  ~WorkspaceContentBlocking();

  const AdBlockState& state() const { return state_; }
  const std::set<std::string>& downloadingSubscriptionIDs() const;
  // The rule list pages are given (null: no rules), shared with every page.
  const std::shared_ptr<const std::string>& rules() const { return rules_; }
  bool isCompiling() const;

  AdBlockSelection selection(const std::optional<foundation::URL>& url) const;
  void setEnabled(bool enabled, const std::optional<AdBlockScope>& scope);
  void setUsesBuiltInRules(bool enabled, const std::optional<AdBlockScope>& scope);
  void setCustomRules(std::string rules);
  void setSubscription(const std::string& id, bool enabled, const std::optional<AdBlockScope>& scope);
  void downloadSubscriptions(const std::set<std::string>& ids);
  void cancelSubscriptionDownloads(const std::set<std::string>& ids);
  // The new id, or that of the list with the same address; "" for an address
  // that is not http or https with a host.
  std::string addSubscription(std::string_view name, const foundation::URL& url);
  void removeSubscription(const std::string& id);

  sigc::signal<void()> stateChanged;
  sigc::signal<void()> downloadingSubscriptionIDsChanged;
  // Emitted after each compile.
  sigc::signal<void()> rulesChanged;
  // A page's engine refused the rule list; the pages keep their previous
  // rules. Emitted once per compiled list, however many pages refused it.
  sigc::signal<void()> rulesFailed;
  void pageRulesFailed();
  // A filter-list download failed: the subscription id and the message shown for it.
  sigc::signal<void(const std::string&, const std::string&)> downloadFailed;

private:
  void downloadFinished(const std::string& id, const AdBlockDownloadOutcome& outcome);
  // Saves, announces and recompiles.
  void applyChanges(bool reload);

  WorkspacePages pages;
  AdBlockState state_;
  std::shared_ptr<const std::string> rules_;
  // The custom rules changed since this window last wrote their file (it
  // writes them the first time with what it holds).
  bool customRulesUnwritten = true;
  std::size_t rulesGeneration = 0;
  std::optional<std::size_t> reportedFailure;
  std::unique_ptr<AdBlockRuleCompileQueue> compiler;
  std::unique_ptr<AdBlockSubscriptionDownloads> downloads;
};
