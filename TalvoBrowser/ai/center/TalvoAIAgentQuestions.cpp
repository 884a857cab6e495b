/*
 * Holds the agent's pending permission questions, one slot per kind, each a request plus the
 * callback that takes the verdict. follow installs handlers that fill the slots and report through
 * changed; the answer methods and declineAll empty a slot before they call its callback.
 */
#include "ai/center/TalvoAIAgentQuestions.h"

#include <utility>

TalvoAIAgentQuestions::TalvoAIAgentQuestions(std::function<void()> changed) : changed(std::move(changed)) {}

void TalvoAIAgentQuestions::follow(TalvoBrowserAgentToolbox& toolbox) {
  toolbox.setSiteScriptConfirmation(
      lifetime.guard([this](const TalvoAgentSiteScriptRequest& request, std::function<void(bool)> answer) {
        if (auto older = std::exchange(siteScriptAnswer, nullptr)) older(false);
        siteScript = request;
        siteScriptAnswer = std::move(answer);
        ++asked;
        changed();
      }));
  toolbox.setActionConfirmation(
      lifetime.guard([this](const TalvoAgentActionRequest& request, std::function<void(bool)> answer) {
        if (auto older = std::exchange(actionAnswer, nullptr)) older(false);
        action = request;
        actionAnswer = std::move(answer);
        ++asked;
        changed();
      }));
}

void TalvoAIAgentQuestions::forget(TalvoBrowserAgentToolbox& toolbox) {
  toolbox.setSiteScriptConfirmation(nullptr);
  toolbox.setActionConfirmation(nullptr);
}

void TalvoAIAgentQuestions::declineAll() {
  siteScript.reset();
  action.reset();
  if (auto answer = std::exchange(siteScriptAnswer, nullptr)) answer(false);
  if (auto answer = std::exchange(actionAnswer, nullptr)) answer(false);
}

void TalvoAIAgentQuestions::answerAction(bool allowed) {
  // Both halves of the slot are empty before changed runs, so listeners no longer see this
  // question. The verdict goes last, because the answer may bring a new question at once, which
  // must not be wiped.
  auto answer = std::exchange(actionAnswer, nullptr);
  action.reset();
  changed();
  if (answer) answer(allowed);
}

void TalvoAIAgentQuestions::answerSiteScript(bool allowed) {
  auto answer = std::exchange(siteScriptAnswer, nullptr);
  siteScript.reset();
  changed();
  if (answer) answer(allowed);
}
