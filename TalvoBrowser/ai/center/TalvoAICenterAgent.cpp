// The AI centre's road to the browsing agent: prompts run on the agent
// session, the page remix card's keep, undo and clear, and the site script
// changes the agent may only make once the user allows them.
#include "ai/agent/TalvoBrowserAgentSession.h"
#include "ai/center/TalvoAICenterModel.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"

void TalvoAICenterModel::setAgentSession(std::shared_ptr<TalvoBrowserAgentSession> session) {
  // Setting the same session again must not stop its running response.
  if (session == inputs.agentSession) return;
  // The stop has to come before the swap: it cancels the run through inputs.agentSession, which
  // still names the old session here.
  if (responding && inputs.agentSession) stopResponse();
  // The session is shared, so the old one may live on; with its handlers cleared it no longer puts
  // questions to this model.
  if (auto* toolbox = inputs.agentSession ? inputs.agentSession->browserToolbox() : nullptr) {
    toolbox->setSiteScriptConfirmation(nullptr);
    toolbox->setActionConfirmation(nullptr);
  }
  inputs.agentSession = std::move(session);
  connectSiteScriptConfirmation();
}

void TalvoAICenterModel::connectSiteScriptConfirmation() {
  auto* toolbox = inputs.agentSession ? inputs.agentSession->browserToolbox() : nullptr;
  if (!toolbox) return;
  toolbox->setSiteScriptConfirmation(
      lifetime.guard([this](const TalvoAgentSiteScriptRequest& request, std::function<void(bool)> answer) {
        // One question at a time: an older one is declined.
        if (auto older = std::exchange(siteScriptAnswer, nullptr)) older(false);
        pendingSiteScript = request;
        siteScriptAnswer = std::move(answer);
        agentStateChanged.emit();
      }));
  toolbox->setActionConfirmation(
      lifetime.guard([this](const TalvoAgentActionRequest& request, std::function<void(bool)> answer) {
        if (auto older = std::exchange(actionAnswer, nullptr)) older(false);
        pendingAction = request;
        actionAnswer = std::move(answer);
        agentStateChanged.emit();
      }));
}

// Emits nothing, so a caller must announce the change itself, as stopAgent and agentFinished do.
// The requests go before the answers run, so code reached from an answer sees the old ones gone.
void TalvoAICenterModel::dropSiteScriptRequest() {
  pendingSiteScript.reset();
  pendingAction.reset();
  if (auto answer = std::exchange(siteScriptAnswer, nullptr)) answer(false);
  if (auto answer = std::exchange(actionAnswer, nullptr)) answer(false);
}

void TalvoAICenterModel::answerAction(bool allowed) {
  // Taken out first, so a second click finds no callback and answers nothing.
  auto answer = std::exchange(actionAnswer, nullptr);
  pendingAction.reset();
  agentStateChanged.emit();
  if (answer) answer(allowed);
}

void TalvoAICenterModel::answerSiteScript(bool allowed) {
  auto answer = std::exchange(siteScriptAnswer, nullptr);
  pendingSiteScript.reset();
  agentStateChanged.emit();
  if (answer) answer(allowed);
}

void TalvoAICenterModel::stopAgent() {
  if (inputs.agentSession) inputs.agentSession->cancel();
  // Read before the drop clears both requests. The destructor ends lifetime before it calls this,
  // so a model being destroyed emits no signal from here.
  const bool wasAsking = pendingSiteScript.has_value() || pendingAction.has_value();
  dropSiteScriptRequest();
  if (wasAsking && lifetime.isAlive()) agentStateChanged.emit();
}

void TalvoAICenterModel::sendToAgent(const std::string& text) {
  std::string message(ostrel::text::trimmingWhiteSpace(text));
  if (message.empty() || responding || readingKey || !inputs.agentSession) return;
  const auto provider = inputs.store.selectedProvider();
  if (!provider) return fail(AppLanguage::localized("ai.error.noProvider"), true);
  // The token names this run. If it is 5 and stopResponse raises the counter to 6, a late key,
  // piece or finish that carries 5 is ignored.
  const auto token = ++currentToken;
  withKey(*provider, [this, token, provider = *provider, message = std::move(message)](std::string key) {
    beginAgentRun(message, provider, std::move(key), token);
  });
}

void TalvoAICenterModel::beginAgentRun(std::string text, TalvoAIProvider provider, std::string key,
                                       std::uint64_t token) {
  error.reset();
  showsKeyNotice = false;
  promptText.clear();
  conversation.push_back({foundation::UUID::random(), TalvoAIMessage::Role::user, text});
  const TalvoAIMessage placeholder{foundation::UUID::random(), TalvoAIMessage::Role::assistant, {}};
  conversation.push_back(placeholder);
  responding = true;
  const auto placeholderID = placeholder.id;
  // Passes true in remix mode and otherwise no value at all, which is not the same as false.
  const std::optional<bool> transformation = remixMode ? std::optional<bool>(true) : std::nullopt;
  const bool started = inputs.agentSession->run(
      text, provider, key, transformation, lifetime.guard([this, token, placeholderID](const std::string& piece) {
        if (token == currentToken) appendText(piece, placeholderID);
      }),
      lifetime.guard([this, token, placeholderID, provider, text](std::optional<TalvoAIStreamError> failure) {
        agentFinished(token, placeholderID, provider, text, failure);
      }));
  // The two new messages are announced before a refused run is finished below, which takes them
  // out again through keepQuestion and puts the text back in the composer.
  messagesChanged.emit();
  stateChanged.emit();
  // The session is busy with another presentation's run.
  if (!started) agentFinished(token, placeholderID, provider, text, TalvoAIClientError::invalidResponse());
}

void TalvoAICenterModel::agentFinished(std::uint64_t token, const foundation::UUID& placeholderID,
                                       const TalvoAIProvider& provider, const std::string& question,
                                       const std::optional<TalvoAIStreamError>& failure) {
  if (token != currentToken) return;
  responding = false;
  // A run that has ended can't use an answer, so waiting questions are declined whether it failed
  // or not.
  dropSiteScriptRequest();
  if (failure) {
    keepQuestion(placeholderID, question);
    error = localizedDescription(*failure);
    stateChanged.emit();
    agentStateChanged.emit();
    return;
  }
  // Reached on success only, so a failed run leaves the earlier preview as it was and records no
  // history.
  preview = inputs.agentSession ? inputs.agentSession->remixPreview() : std::nullopt;
  if (!inputs.isPrivate) inputs.store.recordHistory(inputs.context, provider, provider.selectedModel, conversation);
  stateChanged.emit();
  agentStateChanged.emit();
}

void TalvoAICenterModel::saveRemix(const TalvoAIRemixPreview& shown) {
  // The save names the patch that was shown. Only success replaces the preview, with a copy marked
  // saved; after a failure it stays as it was beside the error.
  if (inputs.agentSession && inputs.agentSession->saveRemixAsUserScript(shown.patchID)) {
    auto saved = shown;
    saved.isSaved = true;
    preview = saved;
    error.reset();
  } else {
    error = AppLanguage::localized("ai.remix.saveFailed");
  }
  stateChanged.emit();
  agentStateChanged.emit();
}

void TalvoAICenterModel::undoRemix(const TalvoAIRemixPreview& shown) {
  if (!inputs.agentSession) {
    error = AppLanguage::localized("ai.remix.changeFailed");
    stateChanged.emit();
    return;
  }
  // The flag stays up until the session calls back, so a second click meanwhile starts no second
  // undo.
  if (undoingRemix) return;
  undoingRemix = true;
  agentStateChanged.emit();
  inputs.agentSession->undoRemix(shown.patchID, lifetime.guard([this](bool undone) {
    undoingRemix = false;
    if (undone) {
      // The preview goes only once the undo has worked; after a failure it stays, so the user can
      // try again.
      preview.reset();
      error.reset();
    } else {
      error = AppLanguage::localized("ai.remix.changeFailed");
    }
    stateChanged.emit();
    agentStateChanged.emit();
  }));
}

void TalvoAICenterModel::clearRemix() {
  if (!inputs.agentSession) {
    error = AppLanguage::localized("ai.remix.changeFailed");
    stateChanged.emit();
    return;
  }
  // Clearing has a flag of its own, so an undo under way doesn't hold it up.
  if (clearingRemix) return;
  clearingRemix = true;
  agentStateChanged.emit();
  inputs.agentSession->clearRemix(lifetime.guard([this](bool cleared) {
    clearingRemix = false;
    if (cleared) {
      preview.reset();
      error.reset();
    } else {
      error = AppLanguage::localized("ai.remix.changeFailed");
    }
    stateChanged.emit();
    agentStateChanged.emit();
  }));
}

void TalvoAICenterModel::openScriptManager() {
  // Calling an empty std::function throws, so without an opener this does nothing instead.
  if (inputs.openScriptManager) inputs.openScriptManager();
}
