#pragma once
// Runs the browsing agent's tool calls on pages: reading the user's page and
// its links, opening observed links in one hidden page (kept out of the
// local network when the user's page is public), notes, speech, finish, the
// site's saved rules, and the page remix tools with the remix state the AI
// centre's card works on. Made for one page; main thread only. Every failure
// is a result text for the model, never an error of the run.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "ai/TalvoAIModels.h"
#include "ai/agent/TalvoAIAgentTypes.h"
#include "ai/agent/TalvoAgentMasking.h"
#include "ai/agent/TalvoAgentNetworkGuard.h"
#include "ai/agent/TalvoAgentPage.h"
#include "ai/agent/TalvoAgentRunNetwork.h"
#include "runtime/GLibOwnership.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"

typedef struct _GCancellable GCancellable;

// A replacement of the site's post-load JavaScript waiting for the user's word.
struct TalvoAgentSiteScriptRequest {
  std::string site; // the host of the user's page
  std::string code; // the whole script; empty clears the saved one
  // Where the script runs: the site key's pages, with its subdomains unless the key is an address; every port.
  std::string siteKey;
  bool coversSubdomains = true;
  // A site whose page the agent read, which may have steered it (the person's own
  // included); empty when it read none.
  std::string readSite;
  // That page was read in an earlier request of the chat, not in this one.
  bool readEarlier = false;
  bool operator==(const TalvoAgentSiteScriptRequest&) const = default;
};

// An action the agent asks the user about first: every change of the page's
// look, and an address on another site once it has read a page, whose text
// may steer it or travel in the address.
struct TalvoAgentActionRequest {
  enum class Kind { style, address };
  Kind kind = Kind::style;
  std::string detail;   // the CSS, or the whole address
  std::string readSite; // a site whose page it read; empty when none
  // That page was read in an earlier request of the chat, not in this one.
  bool readEarlier = false;
  bool operator==(const TalvoAgentActionRequest&) const = default;
};

using TalvoAgentVisitHandler = std::function<void(const TalvoAgentVisit&)>;

struct TalvoBrowserAgentToolboxInputs {
  TalvoAIPageContext context;
  ostrel::TabPrivacy privacy = ostrel::TabPrivacy::standard;
  TalvoAgentWorkspace workspace;
  std::shared_ptr<TalvoAgentPage> sourcePage;
  // Makes the hidden page open_url loads in; empty: a TalvoAgentHiddenPage.
  std::function<std::unique_ptr<TalvoAgentPage>(talvoagent::NetworkGuard, TalvoAgentVisitHandler,
                                                TalvoAgentHopQuestion)>
      makeHiddenPage = {};
  // Which addresses are the local network; empty: the standard rule.
  talvoagent::LocalAddressRule localAddresses = {};
  // Empty: speech is not available.
  std::function<void(const std::string& text, const std::optional<std::string>& title)> speak = {};
  std::chrono::milliseconds loadTimeout = std::chrono::seconds(20);
  std::chrono::milliseconds loadPollInterval = std::chrono::milliseconds(100);
};

// What the agent session runs its tool calls through.
class TalvoAIAgentToolExecuting {
public:
  using Completion = std::function<void(TalvoAIAgentToolOutcome)>;
  virtual ~TalvoAIAgentToolExecuting() = default;
  // The completion runs once (possibly before this returns) unless cancelRunning() comes first.
  virtual void execute(const TalvoAIAgentToolCall& call, bool allowsPageTransformation, Completion completion) = 0;
  virtual void cancelRunning() = 0;
  // Who hears of every address the hidden page goes to or is refused; empty: nobody.
  virtual void setVisitHandler(TalvoAgentVisitHandler) {}
  // A run begins.
  virtual void startRun() {}
  // The run ended: what it opened and gathered goes.
  virtual void endRun() {}
  // Whether the last tool withheld masked values of the person's page from the model; asking clears it.
  virtual bool takeWithheld() { return false; }
  // The guard the hidden page browses through is gone: the run cannot go on safely.
  virtual bool networkLost() const { return false; }
};

class TalvoBrowserAgentToolbox final : public TalvoAIAgentToolExecuting {
public:
  using SiteScriptConfirmation = std::function<void(const TalvoAgentSiteScriptRequest&, std::function<void(bool)>)>;
  using ActionConfirmation = std::function<void(const TalvoAgentActionRequest&, std::function<void(bool)>)>;

  static constexpr std::size_t maximumLinks = 50;
  static constexpr std::size_t pageTextCharacters = 8000;
  static constexpr std::size_t maximumSpeechCharacters = 64'000;
  static constexpr std::size_t maximumSiteRuleCharacters = 64'000;
  static constexpr int inspectTextLength = 6000;
  static constexpr int inspectLinkCount = 30;
  static constexpr int inspectHTMLLength = 8000;

  explicit TalvoBrowserAgentToolbox(TalvoBrowserAgentToolboxInputs inputs);
  ~TalvoBrowserAgentToolbox();
  TalvoBrowserAgentToolbox(const TalvoBrowserAgentToolbox&) = delete;
  TalvoBrowserAgentToolbox& operator=(const TalvoBrowserAgentToolbox&) = delete;

  void execute(const TalvoAIAgentToolCall& call, bool allowsPageTransformation, Completion completion) override;
  // Ends the tool that runs: its completion never comes; a page still loading goes.
  void cancelRunning() override;
  void setVisitHandler(TalvoAgentVisitHandler handler) override { onVisit = std::move(handler); }
  void discardBackgroundPage();
  // Who confirms a site script change; none declines every change.
  void setSiteScriptConfirmation(SiteScriptConfirmation confirmation) { confirmSiteScript = std::move(confirmation); }
  // Who confirms a change after the agent read another site's page; none declines every one.
  void setActionConfirmation(ActionConfirmation confirmation) { confirmAction = std::move(confirmation); }
  void startRun() override;
  void endRun() override;
  bool takeWithheld() override { return std::exchange(withheld, false); }
  bool networkLost() const override { return lostNetwork; }
  // The run's network, once its first page was opened; null before.
  TalvoAgentRunNetwork* network() const { return runNetwork.get(); }
  // The site whose page may steer the agent: another site it read, else the
  // person's own once read; empty when it read none.
  std::string steeringSite() const;

  // The AI centre's remix card.
  bool saveRemixAsUserScript(const std::string& patchID);
  void undoRemix(const std::string& patchID, std::function<void(bool)> completion);
  void clearRemix(std::function<void(bool)> completion);
  const std::optional<TalvoAIRemixPreview>& latestRemixPreview() const { return latestPreview; }

  const TalvoAIPageContext& context() const { return inputs.context; }
  bool hasBackgroundPage() const { return backgroundPage != nullptr; }
  const std::set<std::string>& observedURLKeys() const { return observedKeys; }
  std::size_t pendingRemixCount() const { return pendingRemixCSS.size(); }

  // The key of a URL text the agent may open ("" when it is none): trimmed,
  // http(s), a host, no user or password, the fragment dropped.
  static std::string urlKey(std::string_view text);
  static std::optional<foundation::URL> agentURL(std::string_view text);
  // Result documents: sorted keys, no white space.
  static std::string document(const nlohmann::json& object);
  static std::string errorDocument(std::string_view code, std::string_view message);
  // Page content for the model, delimited and labelled with where it came from and which tool read it.
  static std::string untrustedPageData(std::string_view origin, std::string_view tool, std::string_view content);
  // Page text as talvoagent::maskedText masks it.
  static std::string redactSecrets(std::string_view text);
  // What the model is handed of the person's page: masked, and noted when anything was.
  std::string masked(std::string_view text, talvoagent::PageForm form = talvoagent::PageForm::text);

private:
  struct RemixContext {
    TalvoAgentPage* page;
    foundation::URL url;
    std::string pageKey;
  };

  bool isCurrent(std::uint64_t generation) const { return generation == runGeneration; }
  void openURL(const std::string& text, Completion completion);
  void openAllowedURL(const foundation::URL& url, Completion completion);
  // Whether going to the address, named by the model or reached on the way, needs the person's word first.
  bool needsPersonsWord(const foundation::URL& url) const;
  // The hidden page's question before each of its navigations.
  void askAboutHop(const foundation::URL& hop, TalvoAgentHop kind, std::function<void(bool)> answer);
  void noteRead(const std::optional<foundation::URL>& url);
  void noteOwnPageRead();
  // The person's own page's site: its registrable domain, else its host.
  std::string ownSite() const;
  TalvoAgentActionRequest actionRequest(TalvoAgentActionRequest::Kind kind, std::string detail) const;
  // The site's page was read only in earlier requests of the chat.
  bool readOnlyEarlier(const std::string& site) const;
  void askFirst(TalvoAgentActionRequest request, std::function<void()> proceed, Completion completion);
  void startLoad(const foundation::URL& url, Completion completion);
  void pollLoad(const foundation::URL& requested, std::chrono::steady_clock::time_point deadline,
                Completion completion);
  void finishLoad(const foundation::URL& requested, Completion completion);
  void readCurrentPage(Completion completion);
  void getPageLinks(Completion completion);
  TalvoAIAgentToolOutcome speak(const std::string& text, const std::string& title);
  void setDomainJavaScript(const std::string& code, bool allowed, Completion completion);
  void setDomainCSS(const std::string& code, bool allowed, Completion completion);
  std::optional<std::string> siteRuleRefusal(const std::string& code, bool allowed) const;

  // Remix tools.
  void inspectPage(Completion completion);
  void verifyPendingPatch(TalvoAgentPage& page, const std::string& pageKey,
                          std::function<void(std::optional<nlohmann::json>)> completion);
  void injectCSS(const std::string& patchID, const std::string& css, const std::string& contextHash, bool allowed,
                 Completion completion);
  void applyCSS(const std::string& patchID, const std::string& css, const std::string& contextHash, bool allowed,
                Completion completion);
  void removePatch(const std::string& patchID, const std::string& contextHash, bool allowed, Completion completion);
  void clearAllPatches(const std::string& contextHash, bool allowed, Completion completion);
  std::optional<RemixContext> remixContext(const std::string& contextHash) const;
  static std::string mutationFailure(std::string_view code, std::string_view message, std::string_view patchID,
                                     int styleCount);

  talvoagent::NetworkGuard guard() const {
    return talvoagent::NetworkGuard(inputs.context.url(), inputs.localAddresses);
  }
  void reportVisit(const TalvoAgentVisit& visit) const;
  std::string backgroundOrigin() const;

  TalvoBrowserAgentToolboxInputs inputs;
  SiteScriptConfirmation confirmSiteScript;
  ActionConfirmation confirmAction;
  TalvoAgentVisitHandler onVisit;
  // Another site whose page the agent read; the person's own page went to the model.
  std::string readSite;
  bool readOwnPage = false;
  // Sites whose pages it read in the request that runs (the person's own included).
  std::set<std::string> readInThisRequest;
  // Sites the person let the agent open in this run.
  std::set<std::string> allowedSites;
  // The key of the address the hidden page was asked to load, judged before it started.
  std::string loadingKey;
  // Questions about a hop that wait for the person; the load waits with them.
  int hopQuestionsOpen = 0;
  bool withheld = false;
  bool lostNetwork = false;
  std::unique_ptr<TalvoAgentPage> backgroundPage;
  // The website data and connection guard the run's hidden pages share; made at the run's first open_url.
  std::shared_ptr<TalvoAgentRunNetwork> runNetwork;
  std::set<std::string> observedKeys;
  std::string remixSessionID;
  std::optional<std::string> latestContextHash;
  std::optional<int> latestDocumentRevision;
  std::map<std::string, UserScriptRecord> pendingRemixScripts;
  std::map<std::string, std::string> pendingRemixCSS;
  std::optional<std::string> latestPendingPatchID;
  std::optional<TalvoAIRemixPreview> latestPreview;

  std::uint64_t runGeneration = 0;
  runtime::SourceHandle loadPoll;
  runtime::GObjectRef<GCancellable> lookup;
  runtime::LifetimeToken lifetime;
};
