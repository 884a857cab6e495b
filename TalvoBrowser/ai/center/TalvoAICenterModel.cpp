/*
 * Runs a conversation about a page, either as a plain chat stream or as a run of the browsing
 * agent, and keeps the state a view shows. send picks the road; both add the question and an empty
 * answer, which pieces then fill, and both end in a finish step that records the exchange or rolls
 * it back. withKey sits between sending and starting, since the key may come later. currentToken
 * ties these callbacks together: a new send or a stop raises it, and work that carries an older
 * number is dropped. Views follow through the signals.
 */
#include "ai/center/TalvoAICenterModel.h"

#include <algorithm>
#include <utility>

#include "ai/agent/TalvoBrowserAgentSession.h"
#include "browser-model/UnicodeText.h"
#include "language/AppLanguage.h"

namespace {

std::string trimmed(std::string_view text) { return std::string(ostrel::text::trimmingWhiteSpace(text)); }

bool isCancellation(const TalvoAIStreamError& failure) {
  const auto* transport = std::get_if<runtime::HttpError>(&failure);
  return transport && *transport == runtime::HttpError::cancelled;
}

} // namespace

// Members are initialised in the order the class declares them, so inputs must stand before
// remixCard_, which reads the session from it. The session can be null; the card is built either
// way.
TalvoAICenterModel::TalvoAICenterModel(TalvoAICenterModelInputs in)
    : inputs(std::move(in)), remixCard_(inputs.agentSession, {.showError =
                                                                  [this](std::optional<std::string> message) {
                                                                    error = std::move(message);
                                                                    stateChanged.emit();
                                                                  },
                                                              .changed = [this] { agentStateChanged.emit(); }}),
      questions([this] { agentStateChanged.emit(); }) {
  if (auto* toolbox = inputs.agentSession ? inputs.agentSession->browserToolbox() : nullptr) questions.follow(*toolbox);
  // The "add a key" notice goes once a key is saved, or a provider that needs none is chosen.
  storeConnections.add(inputs.store.signalKeySaved().connect([this](const foundation::UUID&) { dropKeyNotice(); }));
  storeConnections.add(inputs.store.signalProvidersChanged().connect([this] {
    const auto provider = inputs.store.selectedProvider();
    if (provider && TalvoAIClient::isLocalService(provider->baseURL)) dropKeyNotice();
  }));
}

void TalvoAICenterModel::dropKeyNotice() {
  // Without the notice, the error shown is about something else and must stay. exchange tests and
  // clears the flag in one step.
  if (!std::exchange(showsKeyNotice, false)) return;
  error.reset();
  stateChanged.emit();
}

// Calls proceed with the key, or reports why there is none and doesn't call it. For a local
// service that happens before this returns; otherwise it waits for the credential store. Callers
// raise currentToken first, since the number taken here decides whether the reply still counts.
void TalvoAICenterModel::withKey(const TalvoAIProvider& provider, std::function<void(std::string)> proceed) {
  readingKey = true;
  const auto token = currentToken;
  // A service on this computer has no key: the keyring is not even asked (it could prompt to unlock).
  if (TalvoAIClient::isLocalService(provider.baseURL)) {
    readingKey = false;
    return proceed({});
  }
  inputs.credentials.apiKey(
      provider.id, lifetime.guard([this, token, proceed = std::move(proceed)](TalvoAICredentialStore::KeyResult key) {
        // readingKey is left alone on a stale reply: stopResponse has already cleared it, and a
        // newer read may have set it again.
        if (token != currentToken) return; // stopped while the keyring answered
        readingKey = false;
        if (!key) return fail(key.error().localizedDescription(), false);
        if (!*key || (*key)->empty()) {
          fail(AppLanguage::localized("ai.error.missingKey"), true);
          showsKeyNotice = true;
          return;
        }
        proceed(std::move(**key));
      }));
}

// Rolls back a failed exchange. With a question "Hi" and a blank answer, both messages go and "Hi"
// returns to the prompt. If the answer has text or program lines, the exchange stays in the
// conversation, but the question is still offered again.
void TalvoAICenterModel::keepQuestion(const foundation::UUID& placeholderID, const std::string& question) {
  const auto answer = std::find_if(conversation.begin(), conversation.end(),
                                   [&](const TalvoAIMessage& message) { return message.id == placeholderID; });
  // Nothing answered: the question leaves the conversation and waits in the composer.
  if (answer != conversation.end() && answer != conversation.begin() &&
      ostrel::text::trimmingWhiteSpace(answer->content).empty() && programLines(placeholderID).empty() &&
      std::prev(answer)->role == TalvoAIMessage::Role::user) {
    conversation.erase(std::prev(answer), std::next(answer));
    messagesChanged.emit();
  } else {
    removeBlankMessage(placeholderID);
  }
  // Text typed while the answer was awaited must not be overwritten, so only a blank prompt is
  // filled.
  if (trimmed(promptText).empty()) promptText = question;
}

TalvoAICenterModel::~TalvoAICenterModel() {
  // Completions of a key read or a stream never reach a model that is gone.
  lifetime.end();
  // The stream ends before stopAgent cancels the session and declines waiting questions; with
  // lifetime ended, stopAgent emits nothing to listeners.
  stream.reset();
  stopAgent();
}

void TalvoAICenterModel::updateContext(const TalvoAIPageContext& context) {
  // An update for another page is ignored, so the conversation keeps the page it was opened for.
  if (context.id() == inputs.context.id()) inputs.context = context;
}

void TalvoAICenterModel::start() {
  if (didRunInitial || initialRun.isActive()) return;
  if (inputs.initialActionID) {
    const auto& actions = inputs.store.actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
                                    [&](const TalvoAIAction& action) { return action.id == *inputs.initialActionID; });
    // didRunInitial stays false for an action that isn't found, so a later call can try again.
    if (found == actions.end()) return;
    didRunInitial = true;
    // One turn of the loop lets the view draw first; a model closed meanwhile runs nothing.
    initialRun = runtime::runWhenIdle([this, action = *found] { runActionInChat(action); });
    return;
  }
  if (!inputs.initialPrompt || trimmed(*inputs.initialPrompt).empty()) return;
  didRunInitial = true;
  initialRun = runtime::runWhenIdle([this, prompt = *inputs.initialPrompt] { send(prompt); });
}

void TalvoAICenterModel::selectTab(TalvoAICenterTab next) {
  if (tab == next) return;
  tab = next;
  stateChanged.emit();
}

void TalvoAICenterModel::setPrompt(std::string text) {
  if (promptText == text) return;
  promptText = std::move(text);
  stateChanged.emit();
}

void TalvoAICenterModel::setHistorySearch(std::string text) {
  if (search == text) return;
  search = std::move(text);
  stateChanged.emit();
}

bool TalvoAICenterModel::canSendOrStop() const { return responding || !trimmed(promptText).empty(); }

void TalvoAICenterModel::send(const std::string& text) {
  if (inputs.agentSession) return sendToAgent(text);
  sendChat(text, std::nullopt, std::nullopt, std::nullopt);
}

// Turns the key notice off, because it belonged to an earlier error. The conversation isn't
// touched: the callers fail before a message is added.
void TalvoAICenterModel::fail(const std::string& message, bool showSettings) {
  error = message;
  showsKeyNotice = false;
  if (showSettings) tab = TalvoAICenterTab::settings;
  stateChanged.emit();
}

// An empty optional means the default: the selected provider, that provider's own model, or no
// custom system prompt.
void TalvoAICenterModel::sendChat(const std::string& text, std::optional<TalvoAIProvider> provider,
                                  std::optional<std::string> model, std::optional<std::string> systemPrompt) {
  std::string message = trimmed(text);
  if (message.empty() || responding || readingKey) return;
  if (!provider) provider = inputs.store.selectedProvider();
  if (!provider) return fail(AppLanguage::localized("ai.error.noProvider"), true);
  // Raised before withKey, which takes the current number as its own.
  ++currentToken;
  Pending pending{std::move(message), *provider, std::move(model), std::move(systemPrompt)};
  withKey(*provider, [this, pending = std::move(pending)](std::string key) { begin(pending, std::move(key)); });
}

void TalvoAICenterModel::begin(Pending pending, std::string key) {
  error.reset();
  showsKeyNotice = false;
  promptText.clear();
  conversation.push_back({foundation::UUID::random(), TalvoAIMessage::Role::user, pending.text});
  // The empty answer is added at once, so its id can tie later pieces to it even if other messages
  // come or go.
  const TalvoAIMessage placeholder{foundation::UUID::random(), TalvoAIMessage::Role::assistant, {}};
  conversation.push_back(placeholder);
  responding = true;

  TalvoAIRequest request;
  request.providerType = pending.provider.type;
  request.baseURL = pending.provider.baseURL;
  request.credential = std::move(key);
  request.model = pending.model.value_or(pending.provider.selectedModel);
  request.pageTitle = inputs.context.title();
  request.pageURL = inputs.context.url().string();
  request.pageText = inputs.context.visibleText;
  request.pageLinks = inputs.context.links;
  request.pageHTML = inputs.context.sanitizedHTML;
  request.customSystemPrompt = pending.systemPrompt;
  // The last message is the empty answer and is left out. After one earlier exchange the
  // conversation holds four messages here and the request gets three.
  request.messages.assign(conversation.begin(), conversation.end() - 1);

  const auto token = currentToken;
  const auto placeholderID = placeholder.id;
  // An earlier, finished stream goes here, outside its own handlers.
  stream = TalvoAIClient::stream(
      std::move(request),
      {.onPiece = lifetime.guard([this, token, placeholderID](std::string piece) {
         if (token == currentToken) appendText(piece, placeholderID);
       }),
       .onFinish = lifetime.guard([this, token, placeholderID, pending](std::optional<TalvoAIStreamError> failure) {
         finished(token, placeholderID, pending, failure);
       })},
      inputs.clientOptions);
  messagesChanged.emit();
  stateChanged.emit();
}

void TalvoAICenterModel::finished(std::uint64_t token, const foundation::UUID& placeholderID, const Pending& pending,
                                  const std::optional<TalvoAIStreamError>& failure) {
  // Only the current response may end the responding state or be recorded.
  if (token != currentToken) return;
  responding = false;
  if (!failure) {
    if (!inputs.isPrivate) inputs.store.recordHistory(inputs.context, pending.provider, pending.model, conversation);
    stateChanged.emit();
    return;
  }
  // A cancellation shows no error and gives no question back; partial text stays as the answer.
  if (isCancellation(*failure)) {
    removeBlankMessage(placeholderID);
  } else {
    keepQuestion(placeholderID, pending.text);
    error = localizedDescription(*failure);
  }
  stateChanged.emit();
}

// Looks the message up by id, since erasing others shifts positions; a piece for a removed message
// is dropped. The content grows before the signal, so listeners find the piece already in it.
void TalvoAICenterModel::appendText(const std::string& piece, const foundation::UUID& messageID) {
  const auto found = std::find_if(conversation.begin(), conversation.end(),
                                  [&](const TalvoAIMessage& message) { return message.id == messageID; });
  if (found == conversation.end()) return;
  found->content += piece;
  textAppended.emit(messageID, piece);
}

void TalvoAICenterModel::appendProgramLine(const std::string& line, const foundation::UUID& messageID) {
  const auto found = std::find_if(conversation.begin(), conversation.end(),
                                  [&](const TalvoAIMessage& message) { return message.id == messageID; });
  if (found == conversation.end()) return;
  // The line is stored with the answer's length in bytes so far. After "Done" that is 4, so the
  // line falls behind those four bytes however much text follows.
  const TalvoAIProgramLine added{found->content.size(), line};
  programLinesByMessage[messageID].push_back(added);
  programLineAppended.emit(messageID, added);
}

const std::vector<TalvoAIProgramLine>& TalvoAICenterModel::programLines(const foundation::UUID& messageID) const {
  // One shared empty list backs the returned reference when a message has no lines; find is used
  // because operator[] would add an entry.
  static const std::vector<TalvoAIProgramLine> none;
  const auto found = programLinesByMessage.find(messageID);
  return found == programLinesByMessage.end() ? none : found->second;
}

// An answer with program lines but no text isn't blank and stays. Listeners are told only if
// something was removed.
void TalvoAICenterModel::removeBlankMessage(const foundation::UUID& messageID) {
  const auto removed = std::erase_if(conversation, [&](const TalvoAIMessage& message) {
    return message.id == messageID && ostrel::text::trimmingWhiteSpace(message.content).empty() &&
           programLines(messageID).empty();
  });
  if (removed > 0) messagesChanged.emit();
}

void TalvoAICenterModel::stopResponse() {
  // Has to be cleared here: once the token is raised, the late key reply returns without doing it.
  const bool wasReading = std::exchange(readingKey, false);
  if (!responding && !wasReading) return;
  // A new token: whatever the stopped request still does changes nothing.
  ++currentToken;
  stream.reset();
  // Runs after the token is raised, so a finish the cancel sets off is ignored by agentFinished.
  stopAgent();
  if (responding && !conversation.empty()) {
    // The stopped answer ends as a cancellation: a blank bubble goes, no error line.
    responding = false;
    // Sends are refused while responding, so the last message is still the answer being written.
    removeBlankMessage(conversation.back().id);
  }
  responding = false;
  stateChanged.emit();
}

void TalvoAICenterModel::sendOrStop() {
  if (responding) return stopResponse();
  send(promptText);
}

// remixMode outlasts the call, so agent prompts typed afterwards run as remixes too, until a quick
// prompt without remix switches it off.
void TalvoAICenterModel::runQuickPrompt(const std::string& text, bool remix) {
  if (!remix) {
    remixMode = false;
    return send(text);
  }
  if (!inputs.agentSession) {
    // The page remix needs the browsing agent.
    error = AppLanguage::localized("ai.remix.unavailable");
    stateChanged.emit();
    return;
  }
  remixMode = true;
  sendToAgent(text);
}

void TalvoAICenterModel::runAction(const TalvoAIAction& action) {
  switch (action.display) {
  case TalvoAIActionDisplay::popup: runActionInChat(action); return;
  case TalvoAIActionDisplay::newTab:
    // Works on a copy of the function, so the call stays valid even if it destroys this model.
    if (auto open = inputs.openActionInNewTab) open(action);
    return;
  case TalvoAIActionDisplay::splitScreen:
    if (auto open = inputs.openActionInSplitScreen) open(action);
    return;
  }
}

void TalvoAICenterModel::runActionInChat(const TalvoAIAction& action) {
  const auto provider = inputs.store.provider(action);
  if (!provider) return fail(AppLanguage::localized("ai.error.noProvider"), true);
  std::string text = trimmed(action.userPrompt);
  // sendChat ignores blank text, so an action without a prompt sends its name.
  if (text.empty()) text = action.name;
  std::optional<std::string> model;
  if (!action.modelOverride.empty()) model = action.modelOverride;
  // Goes to sendChat directly, so an action runs as a plain chat with its own provider, model and
  // system prompt even when an agent session is present.
  sendChat(text, provider, model, action.systemPrompt);
}

std::vector<TalvoAIAction> TalvoAICenterModel::quickActions() const {
  std::vector<TalvoAIAction> offered;
  for (const auto& action : inputs.store.actions())
    if (action.scope == TalvoAIActionScope::wholePage && inputs.supportedActionDisplays.contains(action.display))
      offered.push_back(action);
  return offered;
}

// ---- the browsing agent --------------------------------------------------

void TalvoAICenterModel::setAgentSession(std::shared_ptr<TalvoBrowserAgentSession> session) {
  if (session == inputs.agentSession) return;
  if (responding && inputs.agentSession) stopResponse();
  if (auto* toolbox = inputs.agentSession ? inputs.agentSession->browserToolbox() : nullptr)
    TalvoAIAgentQuestions::forget(*toolbox);
  inputs.agentSession = std::move(session);
  // A null session is allowed; send then falls back to the plain chat.
  if (auto* toolbox = inputs.agentSession ? inputs.agentSession->browserToolbox() : nullptr) questions.follow(*toolbox);
}

void TalvoAICenterModel::stopAgent() {
  if (inputs.agentSession) inputs.agentSession->cancel();
  // Noted before declineAll, which empties the questions without announcing it. Views are told
  // only if one was waiting and the model isn't being destroyed.
  const bool wasAsking = questions.isAsking();
  questions.declineAll();
  if (wasAsking && lifetime.isAlive()) agentStateChanged.emit();
}

void TalvoAICenterModel::sendToAgent(const std::string& text) {
  std::string message(ostrel::text::trimmingWhiteSpace(text));
  if (message.empty() || responding || readingKey || !inputs.agentSession) return;
  const auto provider = inputs.store.selectedProvider();
  if (!provider) return fail(AppLanguage::localized("ai.error.noProvider"), true);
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
  const std::optional<bool> transformation = remixMode ? std::optional<bool>(true) : std::nullopt;
  const bool started = inputs.agentSession->run(
      text, provider, key, transformation,
      lifetime.guard([this, token, placeholderID](const TalvoAgentProgress& piece) {
        if (token != currentToken) return;
        // Program lines are kept apart from the answer's text, so they don't get into the message
        // content.
        if (piece.kind == TalvoAgentProgress::Kind::program)
          appendProgramLine(piece.text, placeholderID);
        else
          appendText(piece.text, placeholderID);
      }),
      lifetime.guard([this, token, placeholderID, provider, text](std::optional<TalvoAIStreamError> failure) {
        agentFinished(token, placeholderID, provider, text, failure);
      }));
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
  // declineAll is silent; the agentStateChanged at the end of either branch tells views that the
  // questions are gone.
  questions.declineAll();
  if (failure) {
    keepQuestion(placeholderID, question);
    error = localizedDescription(*failure);
    stateChanged.emit();
    agentStateChanged.emit();
    return;
  }
  remixCard_.setPreview(inputs.agentSession ? inputs.agentSession->remixPreview() : std::nullopt);
  // A private context leaves no history; failed runs have already returned, so they aren't
  // recorded either.
  if (!inputs.isPrivate) inputs.store.recordHistory(inputs.context, provider, provider.selectedModel, conversation);
  stateChanged.emit();
  agentStateChanged.emit();
}

void TalvoAICenterModel::openScriptManager() {
  if (inputs.openScriptManager) inputs.openScriptManager();
}
