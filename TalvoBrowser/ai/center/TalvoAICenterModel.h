#pragma once
// The state of one AI centre and its chat: which tab shows, the composer's
// text, the conversation, the running answer and the error line. It sends
// prompts and stored actions through the streaming client with the page's
// context, and records each finished answer in the store's history (never
// for a private page). One model per presentation; dropping it stops a
// running answer. Main thread only.
#include <sigc++/signal.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ai/TalvoAIClient.h"
#include "ai/TalvoAICredentialStore.h"
#include "ai/TalvoAIModels.h"
#include "ai/TalvoAIStore.h"
#include "ai/agent/TalvoAIAgentTypes.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"
#include "ai/center/TalvoAIAgentQuestions.h"
#include "ai/center/TalvoAICenterTab.h"
#include "ai/center/TalvoAIRemixCardModel.h"
#include "runtime/LifetimeToken.h"
#include "runtime/MainLoop.h"
#include "runtime/ScopedConnection.h"

class TalvoBrowserAgentSession;

struct TalvoAICenterModelInputs {
  TalvoAIStore& store;
  TalvoAIPageContext context;
  // A private page's chats are never recorded.
  bool isPrivate = false;
  // Run once, on the first start(); an action takes precedence over a prompt.
  std::optional<foundation::UUID> initialActionID = std::nullopt;
  std::optional<std::string> initialPrompt = std::nullopt;
  std::set<TalvoAIActionDisplay> supportedActionDisplays = {};
  std::function<void(const TalvoAIAction&)> openActionInNewTab = {};
  std::function<void(const TalvoAIAction&)> openActionInSplitScreen = {};
  TalvoAICredentialStore credentials{};
  TalvoAIClientOptions clientOptions{};
  // Present: prompts go to the browsing agent. It may also arrive later (setAgentSession).
  std::shared_ptr<TalvoBrowserAgentSession> agentSession = nullptr;
  std::function<void()> openScriptManager = {};
};

class TalvoAICenterModel {
public:
  explicit TalvoAICenterModel(TalvoAICenterModelInputs inputs);
  ~TalvoAICenterModel();
  TalvoAICenterModel(const TalvoAICenterModel&) = delete;
  TalvoAICenterModel& operator=(const TalvoAICenterModel&) = delete;

  TalvoAIStore& store() { return inputs.store; }
  const TalvoAIPageContext& context() const { return inputs.context; }
  bool isPrivate() const { return inputs.isPrivate; }
  // The page's text arrived: the same context (same id), now filled.
  void updateContext(const TalvoAIPageContext& context);

  // Runs the initial action or prompt once, after one turn of the main loop.
  void start();

  TalvoAICenterTab selectedTab() const { return tab; }
  void selectTab(TalvoAICenterTab tab);
  const std::string& prompt() const { return promptText; }
  void setPrompt(std::string text);
  const std::string& historySearch() const { return search; }
  void setHistorySearch(std::string text);
  const std::vector<TalvoAIMessage>& messages() const { return conversation; }
  // The program's own lines in an agent's answer, in order; none for other messages.
  const std::vector<TalvoAIProgramLine>& programLines(const foundation::UUID& messageID) const;
  bool isResponding() const { return responding; }
  const std::optional<std::string>& errorMessage() const { return error; }
  // The send button's state: Stop while answering, else Send for a non-blank prompt.
  bool canSendOrStop() const;

  void send(const std::string& text);
  void sendChat(const std::string& text, std::optional<TalvoAIProvider> provider, std::optional<std::string> model,
                std::optional<std::string> systemPrompt);
  void runQuickPrompt(const std::string& text, bool remix);
  void runAction(const TalvoAIAction& action);
  void runActionInChat(const TalvoAIAction& action);
  void stopResponse();
  void sendOrStop();
  // The store's whole-page actions whose display this presentation offers, in stored order.
  std::vector<TalvoAIAction> quickActions() const;

  // The browsing agent, its page remix card and the changes it asks to be allowed.
  void setAgentSession(std::shared_ptr<TalvoBrowserAgentSession> session);
  const std::shared_ptr<TalvoBrowserAgentSession>& agentSession() const { return inputs.agentSession; }
  void sendToAgent(const std::string& text);
  bool isRemixMode() const { return remixMode; }
  TalvoAIRemixCardModel& remixCard() { return remixCard_; }
  TalvoAIAgentQuestions& agentQuestions() { return questions; }
  void openScriptManager();
  // The remix card, the site script card or the action card came, changed or went.
  sigc::signal<void()> agentStateChanged;

  // Tab, prompt, error line, responding, search.
  sigc::signal<void()> stateChanged;
  // A message was added or removed.
  sigc::signal<void()> messagesChanged;
  // A piece of the answer went to the end of this message.
  sigc::signal<void(const foundation::UUID&, const std::string&)> textAppended;
  // A line of the program's own went to the end of this message.
  sigc::signal<void(const foundation::UUID&, const TalvoAIProgramLine&)> programLineAppended;

private:
  struct Pending {
    std::string text;
    TalvoAIProvider provider;
    std::optional<std::string> model;
    std::optional<std::string> systemPrompt;
  };
  void fail(const std::string& message, bool showSettings);
  // Runs `proceed` with the provider's key (none for a service on this computer), or fails.
  void withKey(const TalvoAIProvider& provider, std::function<void(std::string)> proceed);
  void dropKeyNotice();
  // A failed answer: a blank one goes with its question, which returns to the composer for another try.
  void keepQuestion(const foundation::UUID& placeholderID, const std::string& question);
  void begin(Pending pending, std::string key);
  void appendText(const std::string& piece, const foundation::UUID& messageID);
  void appendProgramLine(const std::string& line, const foundation::UUID& messageID);
  void removeBlankMessage(const foundation::UUID& messageID);
  void finished(std::uint64_t token, const foundation::UUID& placeholderID, const Pending& pending,
                const std::optional<TalvoAIStreamError>& failure);

  TalvoAICenterModelInputs inputs;
  TalvoAICenterTab tab = TalvoAICenterTab::chat;
  std::string promptText;
  std::string search;
  std::vector<TalvoAIMessage> conversation;
  // Never part of a message's text, so the model's words cannot reach them.
  std::map<foundation::UUID, std::vector<TalvoAIProgramLine>> programLinesByMessage;
  bool responding = false;
  // A send waits for its key; a second one is ignored meanwhile.
  bool readingKey = false;
  std::optional<std::string> error;
  // The error line asks for a key.
  bool showsKeyNotice = false;
  // Each send and each Stop takes a new token; a late answer of an older one changes nothing.
  std::uint64_t currentToken = 0;
  std::unique_ptr<TalvoAIStream> stream;
  bool remixMode = false;
  TalvoAIRemixCardModel remixCard_;
  TalvoAIAgentQuestions questions;
  void beginAgentRun(std::string text, TalvoAIProvider provider, std::string key, std::uint64_t token);
  void agentFinished(std::uint64_t token, const foundation::UUID& placeholderID, const TalvoAIProvider& provider,
                     const std::string& question, const std::optional<TalvoAIStreamError>& failure);
  // Ends a running agent run and declines a waiting site script change or action.
  void stopAgent();
  bool didRunInitial = false;
  runtime::SourceHandle initialRun;
  runtime::LifetimeToken lifetime;
  runtime::ConnectionSet storeConnections;
};
