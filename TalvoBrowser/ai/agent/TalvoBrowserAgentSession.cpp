/*
 * Works through a request as a loop of model calls and tool calls, in which each step starts the
 * next. run() resets the state in current, callModel() sends the history, replied() stores the
 * answer, handleCall() runs its tool calls one at a time, and callsDone() and afterReply() either
 * call the model again or end the run. Callbacks carry the runGeneration they were made under and
 * do nothing once the run has ended or another has begun. The history is what the model sees next,
 * so tool results and refusals are written into it as messages.
 */
#include "ai/agent/TalvoBrowserAgentSession.h"

#include <glib.h>

#include <algorithm>
#include <set>
#include <utility>

#include "ai/TalvoAIText.h"
#include "ai/agent/TalvoAgentMasking.h"
#include "foundation/UUID.h"
#include "language/AppLanguage.h"
#include "runtime/GLibOwnership.h"
#include "runtime/MainLoop.h"

namespace {

using Json = nlohmann::json;

// Both lists are searched as substrings of the lowercased request, so a short word also matches
// inside a longer one: "site" is found in "website".
constexpr const char* actionWords[] = {"修改", "改造", "改成",   "换成",   "调整",  "隐藏",   "删除",
                                       "移除", "去掉", "屏蔽",   "设置",   "应用",  "modify", "change",
                                       "make", "hide", "remove", "delete", "block", "set",    "apply"};
constexpr const char* targetWords[] = {"网站",  "网页",   "页面",   "弹窗",       "广告",  "样式",       "颜色",
                                       "背景",  "脚本",   "css",    "javascript", "site",  "website",    "page",
                                       "popup", "banner", "advert", "style",      "color", "background", "script"};

// The length is passed along, so the view needs no terminating zero. If GLib returns nothing, the
// text is compared as it came.
std::string folded(std::string_view text) {
  const runtime::GLibText lowered(g_utf8_strdown(text.data(), static_cast<gssize>(text.size())));
  return lowered ? lowered.str() : std::string(text);
}

// Parsing runs with exceptions off: malformed text comes back as a discarded value and gives none,
// as does valid JSON that is not an object, such as an array.
std::optional<Json> jsonObject(const std::string& text) {
  auto parsed = Json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// Only a boolean true counts. A missing "ok", the string "true" or the number 1 is a failure.
bool reportsOK(const std::string& outcome) {
  const auto object = jsonObject(outcome);
  if (!object) return false;
  const auto ok = object->find("ok");
  return ok != object->end() && ok->is_boolean() && ok->get<bool>();
}

// Both fields inside verified_patch must be true. A missing field or object means not verified, so
// a doubtful outcome leaves the patch pending.
bool verifiesPatch(const std::string& outcome) {
  const auto object = jsonObject(outcome);
  if (!object) return false;
  const auto patch = object->find("verified_patch");
  if (patch == object->end() || !patch->is_object()) return false;
  const auto ok = patch->find("ok"), matches = patch->find("content_matches");
  return ok != patch->end() && *ok == true && matches != patch->end() && *matches == true;
}

// An italic Markdown line whose own marks stay literal.
std::string noteLine(const std::string& note) {
  std::string escaped;
  for (const char c : note) {
    // Without the backslash a mark inside the note would close the italics early: a_b becomes a\_b
    // within the outer underscores.
    if (c == '_' || c == '*') escaped += '\\';
    escaped += c;
  }
  return "\n\n_" + escaped + "_";
}

} // namespace

TalvoBrowserAgentSession::TalvoBrowserAgentSession(std::unique_ptr<TalvoAIAgentToolExecuting> tools, ModelCall call,
                                                   const TalvoAIPageContext& context)
    : toolbox(std::move(tools)), model(std::move(call)) {
  // The page description is the first message, in the user role, so each model call includes it.
  // Title and address are masked here because the history is sent to the provider as it stands.
  history_.push_back({TalvoAIAgentMessage::Role::user,
                      AppLanguage::localized("ai.agent.contextMessage {} {}", talvoagent::maskedText(context.title()),
                                             talvoagent::maskedAddress(context.url().string())),
                      std::nullopt,
                      std::nullopt,
                      {}});
}

// The lifetime ends first, so callbacks wrapped by lifetime.guard are cut off before the request
// and the tools are torn down and cannot reach a half-destroyed session.
TalvoBrowserAgentSession::~TalvoBrowserAgentSession() {
  lifetime.end();
  transfer.reset();
  if (toolbox) toolbox->cancelRunning();
  discardBackgroundPage();
}

TalvoBrowserAgentSession::ModelCall TalvoBrowserAgentSession::clientModelCall(TalvoAIClientOptions options) {
  // The options are captured by copy, since the returned function outlives this call. The client's
  // handle is passed back for callModel() to hold.
  return [options](const TalvoAIProvider& provider, const std::string& credential,
                   const std::vector<TalvoAIAgentMessage>& conversation, TalvoAIAgentClient::Completion completion,
                   TalvoAIAgentClient::TextHandler onText) -> std::shared_ptr<void> {
    return TalvoAIAgentClient::send(provider, credential, conversation, std::move(completion), options,
                                    std::move(onText));
  };
}

std::string TalvoBrowserAgentSession::toolLabel(const std::string& name) {
  struct Label {
    std::string_view tool;
    std::string_view key;
  };
  static constexpr Label labels[] = {
      {"get_initial_page_links", l10nKey("ai.agent.tool.pageLinks")},
      {"read_initial_page", l10nKey("ai.agent.tool.readPage")},
      {"open_url", l10nKey("ai.agent.tool.openLink")},
      {"read_current_page", l10nKey("ai.agent.tool.readOpenedPage")},
      {"get_page_links", l10nKey("ai.agent.tool.openedPageLinks")},
      {"note", l10nKey("ai.agent.tool.note")},
      {"speak", l10nKey("ai.agent.tool.speak")},
      {"read_initial_html", l10nKey("ai.agent.tool.readMarkup")},
      {"inspect_page", l10nKey("ai.remix.tool.inspect")},
      {"inject_css", l10nKey("ai.remix.tool.inject")},
      {"remove_patch", l10nKey("ai.remix.tool.undo")},
      {"clear_all_patches", l10nKey("ai.remix.tool.clear")},
      {"get_domain_javascript", l10nKey("ai.agent.tool.readSiteScript")},
      {"get_domain_css", l10nKey("ai.agent.tool.readSiteStyles")},
      {"set_domain_javascript", l10nKey("ai.agent.tool.changeSiteScript")},
      {"set_domain_css", l10nKey("ai.agent.tool.changeSiteStyles")},
      {"finish", l10nKey("ai.agent.tool.finish")},
  };
  // The match is exact, including case.
  for (const auto& label : labels)
    if (label.tool == name) return AppLanguage::localized(label.key);
  // A tool the model made up: a general step, never its internal name.
  return AppLanguage::localized("ai.agent.tool.other");
}

// A request needs one word from each list. "Hide the banner" has "hide" and "banner" and
// qualifies; "Summarise this page" has a target but no action and does not.
bool TalvoBrowserAgentSession::isPageTransformationRequest(std::string_view request) {
  const auto text = folded(request);
  auto containsAny = [&](const auto& words) {
    for (const char* word : words)
      if (text.find(folded(word)) != std::string::npos) return true;
    return false;
  };
  return containsAny(actionWords) && containsAny(targetWords);
}

bool TalvoBrowserAgentSession::run(const std::string& request, const TalvoAIProvider& provider,
                                   const std::string& credential, std::optional<bool> pageTransformation,
                                   Progress onProgress, Finish onFinish) {
  if (running) return false;
  // A fresh Run clears the counters, flags and handlers of the last one; history_ is separate and
  // carries over.
  current = Run{};
  // Taken before the request is added. With 1 message present this is 1 and the size becomes 2;
  // end() removes the request on an error only while the size is still historyStart + 1, so later
  // messages are never dropped in its place.
  current.historyStart = history_.size();
  history_.push_back({TalvoAIAgentMessage::Role::user, request, std::nullopt, std::nullopt, {}});
  current.provider = provider;
  current.credential = credential;
  current.onProgress = std::move(onProgress);
  current.onFinish = std::move(onFinish);
  // Only an explicit true turns on the remix rules and the smaller budget. With none given, the
  // words of the request can set pageTransformation, which goes to the toolbox, but not remixMode.
  current.remixMode = pageTransformation == true;
  current.pageTransformation = pageTransformation.value_or(isPageTransformationRequest(request));
  current.budget = current.remixMode ? remixBudget : standardBudget;
  running = true;
  // The number moves at the start and at the end of a run. If a run has 1 and is cancelled, the
  // number becomes 2 and the next run gets 3, so a late callback holding 1 fails isCurrent().
  ++runGeneration;
  const auto generation = runGeneration;
  toolbox->startRun();
  toolbox->setVisitHandler(lifetime.guard([this, generation](const TalvoAgentVisit& visit) {
    if (isCurrent(generation)) programLine(visitLine(visit));
  }));
  callModel();
  return true;
}

std::string TalvoBrowserAgentSession::visitLine(const TalvoAgentVisit& visit) {
  // An address without a host leaves the first placeholder empty.
  const auto host = visit.url.lowercasedHost().value_or("");
  return AppLanguage::localized(visit.refused ? "ai.agent.visitRefused {} {}" : "ai.agent.visit {} {}", host,
                                visit.url.string());
}

void TalvoBrowserAgentSession::cancel() {
  if (!running) return;
  // The run is marked as over before anything is stopped, so a callback set off by the steps below
  // fails isCurrent() and cannot continue it.
  running = false;
  ++runGeneration;
  transfer.reset();
  toolbox->cancelRunning();
  toolbox->setVisitHandler(nullptr);
  toolbox->endRun();
  // Providers refuse a conversation whose tool calls have no results: the
  // calls the stop left unanswered get one, so the next run can go on.
  const auto asked = std::find_if(history_.rbegin(), history_.rend(), [](const TalvoAIAgentMessage& message) {
    return message.role == TalvoAIAgentMessage::Role::assistant;
  });
  if (asked == history_.rend()) return;
  // Walking back from the newest message to the last assistant message finds the results already
  // given for its calls.
  std::set<std::string> answered;
  for (auto message = history_.rbegin(); message != asked; ++message)
    if (message->toolCallID) answered.insert(*message->toolCallID);
  // A copy, because appendToolMessage() pushes into history_, which may reallocate and leave asked
  // dangling.
  const auto calls = asked->toolCalls;
  for (const auto& call : calls) {
    // If the reply asked for a, b and c and only a has a result, b and c get one here. A second
    // result for a would be a duplicate.
    if (answered.contains(call.id)) continue;
    // A stop while the user is asked about the site's script is a no.
    appendToolMessage(call, call.name == "set_domain_javascript" ? "error: the user declined the site modification"
                                                                 : "error: cancelled");
  }
}

void TalvoBrowserAgentSession::callModel() {
  const auto generation = runGeneration;
  // Reset for each model call, so replied() can tell whether the text of this very reply has been
  // shown already.
  current.replyStreamed = false;
  // The handle must be kept, as dropping it cancels the request. The assignment also lets go of
  // the previous call's handle.
  transfer = model(current.provider, current.credential, history_,
                   lifetime.guard([this, generation](TalvoAIAgentResult result) {
                     if (isCurrent(generation)) replied(std::move(result));
                   }),
                   lifetime.guard([this, generation](const std::string& piece) {
                     // An empty piece must not set replyStreamed, or replied() would take the text
                     // as shown and leave it out.
                     if (!isCurrent(generation) || piece.empty()) return;
                     // Only the first piece may open a new paragraph. After earlier words, "Hel"
                     // and "lo" go out as "\n\nHel" and "lo".
                     if (!current.replyStreamed)
                       replyText(piece);
                     else
                       progress(piece);
                     current.replyStreamed = true;
                   }));
}

void TalvoBrowserAgentSession::progress(const std::string& text) {
  // Words after a line of the program's start a block of their own, without a gap.
  std::string piece = text;
  // After a program line "\n\nHello" becomes "Hello". Text of newlines alone finds no other
  // character, so erase() removes all of it.
  if (!current.replyLast) piece.erase(0, piece.find_first_not_of('\n'));
  // Returning before replyLast is set means the next piece is still trimmed as the first of its
  // block.
  if (piece.empty()) return;
  current.replyLast = true;
  if (current.onProgress) current.onProgress({TalvoAgentProgress::Kind::reply, std::move(piece)});
}

void TalvoBrowserAgentSession::programLine(const std::string& line) {
  // Makes progress() trim the newlines of whatever the model says next.
  current.replyLast = false;
  if (current.onProgress) current.onProgress({TalvoAgentProgress::Kind::program, line});
}

void TalvoBrowserAgentSession::replyText(const std::string& text) {
  // A reply after earlier words starts a paragraph of its own.
  progress(current.replyLast ? "\n\n" + text : text);
}

void TalvoBrowserAgentSession::end(std::optional<TalvoAIStreamError> error) {
  running = false;
  ++runGeneration;
  toolbox->setVisitHandler(nullptr);
  // The hidden page goes with the run, so nothing it does later acts on its own;
  // not from inside a completion the page itself may be running.
  runtime::postToMainLoop(lifetime.guard([this] {
    // onFinish may have started another run before this posted step comes up; ending the toolbox's
    // run then would hit the new one.
    if (!running) toolbox->endRun();
  }));
  // Nothing answered the request: it goes, so asking again does not ask twice.
  if (error && history_.size() == current.historyStart + 1) history_.pop_back();
  // The handler is moved out and called last, with the state already settled, because it may call
  // run(), which replaces current.
  auto finish = std::move(current.onFinish);
  current.onFinish = nullptr;
  current.onProgress = nullptr;
  if (finish) finish(std::move(error));
}

// The call's id ties the result to its request; cancel() reads the same id to see which calls are
// answered.
void TalvoBrowserAgentSession::appendToolMessage(const TalvoAIAgentToolCall& call, std::string content) {
  history_.push_back({TalvoAIAgentMessage::Role::tool, std::move(content), call.id, call.name, {}});
}

void TalvoBrowserAgentSession::replied(TalvoAIAgentResult result) {
  if (!result) return end(result.error());
  auto& reply = *result;
  // The assistant message goes in before the results of its calls, which refer back to it. Empty
  // text is stored as none.
  history_.push_back({TalvoAIAgentMessage::Role::assistant,
                      reply.content.empty() ? std::nullopt : std::optional(reply.content), std::nullopt, std::nullopt,
                      reply.toolCalls});
  // Streamed text has already reached the user piece by piece, so showing the content again would
  // double it.
  if (!reply.content.empty() && !current.replyStreamed) replyText(reply.content);
  if (reply.toolCalls.empty()) {
    // A reply without tool calls normally ends the run. While a remix patch is unverified, the
    // model is instead told to inspect the page, at most twice until a verification resets the
    // count; the next such reply ends the run.
    if (current.remixMode && current.unverifiedPatch && current.reminders < maximumReminders) {
      history_.push_back({TalvoAIAgentMessage::Role::user, std::string(reminderText), std::nullopt, std::nullopt, {}});
      ++current.reminders;
      return afterReply();
    }
    return end(std::nullopt);
  }
  current.calls = std::move(reply.toolCalls);
  // With the standard budget, 10 calls give 8 executable ones; callsDone() answers the other 2
  // with an error.
  current.executable = std::min(current.calls.size(), current.budget.maximumCallsPerReply);
  // The run's limit applies to the reply as a whole. With 28 used, 4 more reach 32 and run, but 5
  // would make 33, so none runs and each is answered with the error.
  if (current.toolCallsUsed + current.executable > maximumToolCallsPerRun) {
    for (const auto& call : current.calls) appendToolMessage(call, "error: total tool call limit exceeded");
    programLine(AppLanguage::localized("task.agentToolLimit"));
    return end(std::nullopt);
  }
  // Counted before they run, so calls that handleCall() refuses use up the allowance too.
  current.toolCallsUsed += current.executable;
  handleCall(0);
}

// Calls run strictly in order: the completion of one starts the next, so a later call sees the
// effects and flags left by the earlier ones.
void TalvoBrowserAgentSession::handleCall(std::size_t index) {
  if (index >= current.executable) return callsDone();
  const auto call = current.calls[index];
  if (current.remixMode) {
    std::optional<std::string> refusal;
    if (call.name == "set_domain_javascript" || call.name == "set_domain_css") {
      refusal = TalvoBrowserAgentToolbox::errorDocument(
          "CSS_ONLY", "AI transformation cannot replace host JavaScript or legacy host CSS; use inject_css");
    } else if (call.name == "inject_css" && current.cssUpdates >= maximumCSSUpdates) {
      refusal = TalvoBrowserAgentToolbox::errorDocument(
          "MUTATION_LIMIT_EXCEEDED", "at most three CSS updates are allowed per AI transformation request");
    } else if (call.name == "finish" && current.unverifiedPatch) {
      refusal = TalvoBrowserAgentToolbox::errorDocument("VERIFICATION_REQUIRED", reminderText);
    }
    // A refusal is written as the call's result, so the model can read the reason and react. The
    // tool does not run and the user sees no line for it.
    if (refusal) {
      appendToolMessage(call, *refusal);
      return handleCall(index + 1);
    }
  }
  // Words only: a picture character shows as a missing-glyph box where no colour-emoji font is installed.
  programLine(AppLanguage::localized("task.agentRunningTool {}", toolLabel(call.name)));
  const auto generation = runGeneration;
  toolbox->execute(call, current.pageTransformation,
                   lifetime.guard([this, generation, index, call](TalvoAIAgentToolOutcome outcome) {
                     if (!isCurrent(generation)) return;
                     // Recorded before the checks below, several of which end the run, so this
                     // call has its result in the history whichever way it goes.
                     appendToolMessage(call, outcome.text);
                     // takeWithheld() stands first so that it is called for each outcome, even
                     // after the line has been shown; the line itself appears once per run.
                     if (toolbox->takeWithheld() && !current.withheldShown) {
                       current.withheldShown = true;
                       programLine(AppLanguage::localized("ai.agent.withheld"));
                     }
                     if (toolbox->networkLost()) {
                       // The calls left in the reply get their answer, so the conversation can go on later.
                       for (auto rest = index + 1; rest < current.calls.size(); ++rest)
                         appendToolMessage(current.calls[rest], "error: cancelled");
                       programLine(AppLanguage::localized("ai.agent.guardStopped"));
                       return end(std::nullopt);
                     }
                     if (current.remixMode) {
                       // Only a successful injection counts towards the limit of three. It also
                       // makes the page unverified again, so a patch inspected earlier needs
                       // another inspect_page after a change.
                       if (call.name == "inject_css" && reportsOK(outcome.text)) {
                         ++current.cssUpdates;
                         current.unverifiedPatch = true;
                       } else if (call.name == "inspect_page" && verifiesPatch(outcome.text)) {
                         current.unverifiedPatch = false;
                         current.reminders = 0;
                       }
                     }
                     // A note stays short, so what the agent does next stays in sight.
                     if (outcome.note) progress(noteLine(boundedForDisplay(*outcome.note, maximumNoteBytes)));
                     // The summary ends the run, and calls after it in the reply are not run. If a
                     // program line came last, progress() trims the leading newlines and the block
                     // starts at the rule.
                     if (outcome.finalSummary) {
                       progress("\n\n---\n\n" + *outcome.finalSummary);
                       return end(std::nullopt);
                     }
                     // A successful removal completes the request without another model call, in
                     // remix mode or not. The search is for the compact spelling, with no space
                     // after the colon.
                     if ((call.name == "remove_patch" || call.name == "clear_all_patches") &&
                         outcome.text.find(R"("ok":true)") != std::string::npos) {
                       programLine(AppLanguage::localized("ai.remix.completed"));
                       return end(std::nullopt);
                     }
                     handleCall(index + 1);
                   }));
}

void TalvoBrowserAgentSession::callsDone() {
  // Calls past the per-reply limit did not run but still need a result, or the provider would
  // refuse the conversation.
  for (std::size_t index = current.executable; index < current.calls.size(); ++index)
    appendToolMessage(current.calls[index], "error: per-turn tool call limit exceeded");
  current.calls.clear();
  afterReply();
}

void TalvoBrowserAgentSession::afterReply() {
  // One iteration is one model reply, including one answered by a reminder. With the remix budget
  // of 6, the sixth reply makes this 6 and no further call is made.
  ++current.iterations;
  if (current.iterations < current.budget.maximumIterations) return callModel();
  if (!(current.remixMode && current.unverifiedPatch)) {
    programLine(AppLanguage::localized("task.agentIterationLimit"));
    return end(std::nullopt);
  }
  // Out of model calls with a patch nobody checked: the session checks it itself.
  const TalvoAIAgentToolCall verification{"remix-final-verification-" + foundation::UUID::random().uuidString(),
                                          "inspect_page", "{}"};
  const auto generation = runGeneration;
  // The model did not ask for this inspection, so its outcome is not added to the history; it only
  // decides which closing line the user sees.
  toolbox->execute(verification, true, lifetime.guard([this, generation](TalvoAIAgentToolOutcome outcome) {
    if (!isCurrent(generation)) return;
    programLine(
        AppLanguage::localized(verifiesPatch(outcome.text) ? "ai.remix.completed" : "task.agentIterationLimit"));
    end(std::nullopt);
  }));
}

// This and the following methods work only with the browser's own toolbox; with another kind the
// cast gives null and they report nothing or failure.
std::optional<TalvoAIRemixPreview> TalvoBrowserAgentSession::remixPreview() const {
  auto* browser = browserToolbox();
  return browser ? browser->latestRemixPreview() : std::nullopt;
}

bool TalvoBrowserAgentSession::saveRemixAsUserScript(const std::string& patchID) {
  auto* browser = browserToolbox();
  return browser && browser->saveRemixAsUserScript(patchID);
}

void TalvoBrowserAgentSession::undoRemix(const std::string& patchID, std::function<void(bool)> completion) {
  auto* browser = browserToolbox();
  // The completion is still called, at once and with false, so a caller waiting for it is not left
  // hanging.
  if (!browser) return completion(false);
  browser->undoRemix(patchID, std::move(completion));
}

void TalvoBrowserAgentSession::clearRemix(std::function<void(bool)> completion) {
  auto* browser = browserToolbox();
  if (!browser) return completion(false);
  browser->clearRemix(std::move(completion));
}

void TalvoBrowserAgentSession::discardBackgroundPage() {
  // A null toolbox is fine here, as the cast then gives null; the destructor relies on that.
  if (auto* browser = browserToolbox()) browser->discardBackgroundPage();
}
