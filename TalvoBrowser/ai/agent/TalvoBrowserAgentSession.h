#pragma once
// Runs the browsing agent for one page: the conversation with the model,
// which persists across runs, the tool calls of each reply through the
// toolbox within fixed budgets, the page-remix checks, and progress text for
// the AI centre while it works. Also hands the centre's remix card to the
// toolbox. Main thread only; one run at a time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ai/agent/TalvoAIAgentClient.h"
#include "ai/agent/TalvoBrowserAgentToolbox.h"

// A piece of what the chat shows of a run: the model's own words, or a line
// of the program's (a visit, a refusal, a tool run, a limit), which the chat
// draws apart, so that no reply can pass for one.
struct TalvoAgentProgress {
  enum class Kind { reply, program };
  Kind kind = Kind::reply;
  std::string text;
  bool operator==(const TalvoAgentProgress&) const = default;
};

struct TalvoAgentRunBudget {
  int maximumIterations = 12;
  std::size_t maximumCallsPerReply = 8;
};

class TalvoBrowserAgentSession {
public:
  // Sends the conversation to the model; dropping what it returns cancels the
  // request. The reply's text may come in pieces first, as the model writes it.
  using ModelCall = std::function<std::shared_ptr<void>(
      const TalvoAIProvider&, const std::string& credential, const std::vector<TalvoAIAgentMessage>&,
      TalvoAIAgentClient::Completion, TalvoAIAgentClient::TextHandler)>;
  // None: the run ended normally.
  using Finish = std::function<void(std::optional<TalvoAIStreamError>)>;
  using Progress = std::function<void(const TalvoAgentProgress&)>;

  static constexpr std::size_t maximumToolCallsPerRun = 32;
  static constexpr int maximumCSSUpdates = 3;
  static constexpr int maximumReminders = 2;
  // The most of a note the chat shows.
  static constexpr std::size_t maximumNoteBytes = 1000;
  static constexpr TalvoAgentRunBudget standardBudget{12, 8};
  static constexpr TalvoAgentRunBudget remixBudget{6, 3};
  static constexpr const char* reminderText =
      "Call inspect_page now. Verify that verified_patch.ok and verified_patch.content_matches are true, then compare "
      "the returned DOM and computed visual_summary with the user's request. Update the same patch_id only if another "
      "CSS adjustment is needed.";

  // The history starts with the page's title and address.
  TalvoBrowserAgentSession(std::unique_ptr<TalvoAIAgentToolExecuting> toolbox, ModelCall model,
                           const TalvoAIPageContext& context);
  ~TalvoBrowserAgentSession();
  TalvoBrowserAgentSession(const TalvoBrowserAgentSession&) = delete;
  TalvoBrowserAgentSession& operator=(const TalvoBrowserAgentSession&) = delete;

  // The model call of the program: the agent client with these options.
  static ModelCall clientModelCall(TalvoAIClientOptions options = {});

  // False (and nothing starts) while a run is active. pageTransformation
  // true: a remix; none: the words of the request decide; false: not one.
  // onProgress gets every piece for the user; onFinish runs once at the
  // end. A run that fails before any reply takes its request out of the history
  // again, so the same question can be asked once more.
  bool run(const std::string& request, const TalvoAIProvider& provider, const std::string& credential,
           std::optional<bool> pageTransformation, Progress onProgress, Finish onFinish);
  // Ends the active run as a cancellation: no more progress, onFinish is not called.
  void cancel();
  bool isRunning() const { return running; }

  const std::vector<TalvoAIAgentMessage>& history() const { return history_; }
  static bool isPageTransformationRequest(std::string_view request);
  // The progress line of an address the hidden page went to or was refused: its host, then the whole address.
  static std::string visitLine(const TalvoAgentVisit& visit);
  // What a tool step is called in the chat, in the app language.
  static std::string toolLabel(const std::string& name);

  // The remix card; false or none when the toolbox is not the browser's.
  std::optional<TalvoAIRemixPreview> remixPreview() const;
  bool saveRemixAsUserScript(const std::string& patchID);
  void undoRemix(const std::string& patchID, std::function<void(bool)> completion);
  void clearRemix(std::function<void(bool)> completion);
  TalvoBrowserAgentToolbox* browserToolbox() const { return dynamic_cast<TalvoBrowserAgentToolbox*>(toolbox.get()); }
  // Drops the hidden page the agent opened.
  void discardBackgroundPage();

private:
  struct Run {
    TalvoAIProvider provider;
    std::string credential;
    Progress onProgress;
    Finish onFinish;
    TalvoAgentRunBudget budget;
    bool remixMode = false;
    bool pageTransformation = false;
    int iterations = 0;
    std::size_t toolCallsUsed = 0;
    int cssUpdates = 0;
    bool unverifiedPatch = false;
    int reminders = 0;
    std::vector<TalvoAIAgentToolCall> calls; // of the reply being worked through
    std::size_t executable = 0;
    // The history's length before the request went in.
    std::size_t historyStart = 0;
    // The model's words were the last the user was shown; the reply of this model call came in pieces.
    bool replyLast = false;
    bool replyStreamed = false;
    bool withheldShown = false;
  };

  void callModel();
  void replied(TalvoAIAgentResult result);
  void handleCall(std::size_t index);
  void callsDone();
  void afterReply();
  // The model's words, and the program's own lines.
  void progress(const std::string& text);
  void programLine(const std::string& line);
  void replyText(const std::string& text);
  void end(std::optional<TalvoAIStreamError> error);
  void appendToolMessage(const TalvoAIAgentToolCall& call, std::string content);
  bool isCurrent(std::uint64_t generation) const { return running && generation == runGeneration; }

  std::unique_ptr<TalvoAIAgentToolExecuting> toolbox;
  ModelCall model;
  std::vector<TalvoAIAgentMessage> history_;
  bool running = false;
  std::uint64_t runGeneration = 0;
  Run current;
  std::shared_ptr<void> transfer;
  runtime::LifetimeToken lifetime;
};
