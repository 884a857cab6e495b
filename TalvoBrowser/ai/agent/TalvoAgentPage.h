#pragma once
// What the browsing agent asks of a page: the page the user asked about and
// the hidden page it opens links in. The program's pages are web views
// (TalvoAgentWebPage); tests hand in their own. Main thread only; each
// completion runs once, on the main loop.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/URL.h"
#include "nembra/WebAIRemix.h"
#include "nembra/WebPageValues.h"
#include "nembra/WebSitePreferences.h"
#include "browser-model/TabPrivacy.h"
#include "userscripts/UserScriptRecord.h"
#include "userscripts/UserScriptState.h"

// What the agent's hidden page refused since it was last asked to load.
enum class TalvoAgentPageRefusal {
  none,
  localNetwork,   // an address inside the local network, reached from a public start
  unknownAddress, // a name that did not resolve, so where it leads cannot be known
  download,
  tooManyNavigations,
  declined, // the person did not let it go on to a hop's address
};

// An address the hidden page went to, or was refused.
struct TalvoAgentVisit {
  foundation::URL url;
  bool refused = false;
};

// Where a navigation of the hidden page comes from: a hop of the load the agent
// asked for (its redirects, before the page arrives), or the page shown since
// (a navigation it starts itself, or one of its frames').
enum class TalvoAgentHop { ofTheLoad, ofThePage };

// Asked before the hidden page goes on to an address that the network guard
// let through: answers once, perhaps at once, perhaps (for a hop of the load)
// after asking the person; false refuses it.
using TalvoAgentHopQuestion =
    std::function<void(const foundation::URL& hop, TalvoAgentHop kind, std::function<void(bool)> answer)>;

class TalvoAgentPage {
public:
  using PatchCompletion = std::function<void(nembra::WebAIRemixPatchResult)>;

  virtual ~TalvoAgentPage() = default;

  // False once the page is gone (its tab closed or given another page).
  virtual bool exists() const = 0;
  virtual void load(const foundation::URL& url) = 0;
  virtual bool isLoading() const = 0;
  virtual std::optional<std::string> errorMessage() const = 0;
  virtual std::optional<foundation::URL> currentURL() const = 0;
  virtual std::string title() const = 0;
  virtual int documentRevision() const = 0;
  virtual void prepareForDestruction() = 0;
  virtual TalvoAgentPageRefusal refusal() const { return TalvoAgentPageRefusal::none; }

  virtual void visibleText(int maximumLength, std::function<void(std::string)> completion) = 0;
  virtual void aiPageSnapshot(int maximumTextLength, int maximumLinkCount, int maximumHTMLLength,
                              std::function<void(nembra::WebAIPageSnapshot)> completion) = 0;
  virtual void aiRemixVisualSnapshot(std::function<void(std::optional<nembra::WebAIRemixVisualSnapshot>)> completion) = 0;
  virtual void applyAIRemixCSS(const std::string& patchID, const std::string& css, const std::string& expectedPageKey,
                               PatchCompletion completion) = 0;
  virtual void removeAIRemixCSS(const std::string& patchID, const std::string& expectedPageKey,
                                PatchCompletion completion) = 0;
  virtual void clearAIRemixCSS(const std::string& expectedPageKey, PatchCompletion completion) = 0;
  virtual void installAIRemixRefreshReplay(const std::string& id, const std::string& expectedPageKey,
                                           const std::string& source) = 0;
  virtual void removeAIRemixRefreshReplay(const std::string& id) = 0;
  virtual void clearAIRemixRefreshReplays() = 0;
};

// What the agent asks of the window's workspace.
struct TalvoAgentWorkspace {
  std::function<nembra::WebSitePreferences(const foundation::URL&)> sitePreferences;
  std::function<void(const nembra::WebSitePreferences&, const foundation::URL&)> setSitePreferences;
  std::function<void(const UserScriptRecord&, const std::optional<UserScriptScope>&, bool reload)> installUserScript;
};
