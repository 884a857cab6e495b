#include "nembra/WebPageControllerInputBridge.h"

#include "nembra/PageResources.h"

#include <algorithm>
#include <array>

template <>
struct sorvane::GObjectRefTraits<WebKitScriptMessageReply> {
  static WebKitScriptMessageReply* ref(WebKitScriptMessageReply* reply) {
    return webkit_script_message_reply_ref(reply);
  }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};

namespace nembra {

namespace {

// Frame keys are 32 lower-case hexadecimal digits made by our script.
bool isFrameKey(const std::string& text) {
  return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// The reasons a page may give for releasing input itself.
bool isPageReleaseReason(const std::string& reason) {
  static constexpr std::array<std::string_view, 4> reasons{"blur", "hidden-page", "pagehide", "frame-gone"};
  return std::find(reasons.begin(), reasons.end(), reason) != reasons.end();
}

std::optional<std::string> stringField(const nlohmann::json& object, const char* name) {
  const auto field = object.find(name);
  if (field == object.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

// Cuts UTF-8 text to at most `bytes` bytes without splitting a character.
std::string utf8Prefix(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

gboolean messageReceived(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<WebPageControllerInputBridge*>(data);
  if (!jsc_value_is_string(value)) return FALSE;
  // Answers are made in the engine's own context for messages, not in a second one.
  bridge->noteMessageContext(jsc_value_get_context(value));
  gchar* text = jsc_value_to_string(value);
  const std::string message = text ? text : "";
  g_free(text);
  return bridge->receive(message, reply);
}

} // namespace

WebPageControllerInputBridge::WebPageControllerInputBridge(WebKitUserContentManager* userContent)
    : userContent(userContent) {
  // Registered for our world only: page scripts cannot reach the handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(userContent, messageHandlerName,
                                                                         scriptWorldName);
  messageHandler = g_signal_connect(userContent, "script-message-with-reply-received::talvoController",
                                    G_CALLBACK(messageReceived), this);
}

WebPageControllerInputBridge::~WebPageControllerInputBridge() { detach(); }

void WebPageControllerInputBridge::detach() {
  if (!userContent) return;
  refresh.cancel();
  g_signal_handler_disconnect(userContent, messageHandler);
  webkit_user_content_manager_unregister_script_message_handler(userContent, messageHandlerName, scriptWorldName);
  userContent = nullptr;
  dropFrames(false);
  onStatusChange = nullptr;
  onRelease = nullptr;
  onReady = nullptr;
}

void WebPageControllerInputBridge::addScript(WebKitUserContentManager* manager) const {
  WebKitUserScript* script = webkit_user_script_new_for_world(
      pageResource("controller-input.js").c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, scriptWorldName, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// ---- requests from the model ---------------------------------------------

void WebPageControllerInputBridge::setActive(bool value) {
  if (value == active) return;
  active = value;
  if (!active && hasSession()) releaseAll("inactive");
}

bool WebPageControllerInputBridge::canBeginSession() const {
  return userContent && active && topFrame && status_.state == WebControllerInputStatus::State::registered;
}

bool WebPageControllerInputBridge::beginSession(const foundation::UUID& id, bool legacyKeyCode) {
  if (!canBeginSession()) return false;
  pendingSession = id;
  pendingLegacyKeyCode = legacyKeyCode;
  probeToken = foundation::UUID::random().uuidString();
  targetFrame.reset();
  enqueue(*topFrame, {{"probe", *probeToken}});
  auto next = status_;
  next.state = WebControllerInputStatus::State::connecting;
  next.sessionID.reset();
  next.failureMessage.reset();
  publish(std::move(next));
  return true;
}

void WebPageControllerInputBridge::send(const std::vector<WebControllerKeyEvent>& events) {
  if (!status_.isReady() || !targetFrame) return;
  nlohmann::json keys = nlohmann::json::array();
  for (const auto& event : events) {
    if (event.sessionID != *status_.sessionID) continue;
    keys.push_back({{"code", event.code},
                    {"key", event.key},
                    {"location", event.location},
                    {"isDown", event.isDown},
                    {"modifiers", event.modifiers}});
  }
  if (keys.empty()) return;
  enqueue(*targetFrame, {{"keys", std::move(keys)}, {"session", status_.sessionID->uuidString()}});
}

void WebPageControllerInputBridge::releaseAll(std::string_view reason) {
  if (!hasSession()) return;
  if (targetFrame) enqueue(*targetFrame, {{"release", std::string(reason)}});
  endSession();
}

void WebPageControllerInputBridge::refreshCurrentDocumentRegistration() {
  // The status goes out from the main loop, after the caller's own steps.
  refresh = runtime::runWhenIdle([this] {
    if (topFrame && onStatusChange) onStatusChange(status_);
  });
}

// ---- events of the page ----------------------------------------------------

void WebPageControllerInputBridge::mainFrameCommitted() {
  navigating = false;
  if (hasSession() && onRelease) onRelease("navigation");
  dropFrames(true);
}

void WebPageControllerInputBridge::contentTerminated() {
  if (hasSession() && onRelease) onRelease("content-terminated");
  dropFrames(false);
}

void WebPageControllerInputBridge::pageReleased(const std::string& reason) {
  // The status still names the frame that held the session while the model hears of it.
  if (onRelease) onRelease(reason);
  endSession();
}

bool WebPageControllerInputBridge::receive(const std::string& text, WebKitScriptMessageReply* reply) {
  if (!userContent) return false;
  const auto message = nlohmann::json::parse(text, nullptr, false);
  if (!message.is_object()) return false;
  const auto kind = stringField(message, "kind");
  const auto frameKey = stringField(message, "frame");
  if (!kind || !frameKey || !isFrameKey(*frameKey)) return false;

  if (*kind == "wait") {
    const auto top = message.find("top");
    if (top == message.end() || !top->is_boolean()) return false;
    auto [entry, added] = frames.try_emplace(*frameKey);
    Frame& frame = entry->second;
    if (frame.waiting) answer(frame.waiting.get(), "[]");
    frame.waiting = sorvane::GObjectRef<WebKitScriptMessageReply>::retain(reply);
    if (added) {
      frame.isTop = top->get<bool>();
      if (frame.isTop && topFrame != *frameKey) {
        topFrame = *frameKey;
        auto next = status_;
        if (next.state == WebControllerInputStatus::State::idle) next.state = WebControllerInputStatus::State::registered;
        if (!next.sessionID) next.frameID = *frameKey;
        publish(std::move(next));
        if (!hasSession() && onReady) onReady();
      }
    }
    flush(frame);
    return true;
  }

  answer(reply, "null");
  if (!frames.contains(*frameKey)) return true;
  if (*kind == "probe") {
    const auto token = stringField(message, "token");
    if (!token || !probeToken || *token != *probeToken || !pendingSession) return true;
    probeToken.reset();
    targetFrame = *frameKey;
    enqueue(*frameKey, {{"begin", {{"session", pendingSession->uuidString()}, {"legacyKeyCode", pendingLegacyKeyCode}}}});
  } else if (*kind == "ready") {
    const auto session = stringField(message, "session");
    if (!session || !pendingSession || targetFrame != *frameKey || *session != pendingSession->uuidString()) return true;
    auto next = status_;
    next.state = WebControllerInputStatus::State::ready;
    next.sessionID = std::exchange(pendingSession, std::nullopt);
    next.frameID = *frameKey;
    publish(std::move(next));
  } else if (*kind == "release") {
    const auto reason = stringField(message, "reason");
    if (!reason || !isPageReleaseReason(*reason) || targetFrame != *frameKey || !hasSession()) return true;
    // The top document hides for the one a load brings.
    const bool leavesForLoad = *reason == "pagehide" && navigating && frames.at(*frameKey).isTop;
    pageReleased(leavesForLoad ? "navigation" : *reason);
  } else if (*kind == "failed") {
    if (targetFrame != *frameKey && topFrame != *frameKey) return true;
    const auto failure = stringField(message, "message");
    targetFrame.reset();
    pendingSession.reset();
    probeToken.reset();
    auto next = status_;
    next.state = WebControllerInputStatus::State::failed;
    next.sessionID.reset();
    next.failureMessage = utf8Prefix(failure.value_or(""), maximumFailureMessageBytes);
    publish(std::move(next));
  } else if (*kind == "focus") {
    // The user came back to the page: input may resume.
    if (!hasSession() && onReady) onReady();
  }
  return true;
}

// ---- plumbing --------------------------------------------------------------

void WebPageControllerInputBridge::enqueue(const std::string& frameKey, nlohmann::json command) {
  const auto entry = frames.find(frameKey);
  if (entry == frames.end()) return;
  entry->second.queued.push_back(std::move(command));
  flush(entry->second);
}

void WebPageControllerInputBridge::flush(Frame& frame) {
  if (!frame.waiting || frame.queued.empty()) return;
  const std::string text = frame.queued.dump();
  frame.queued = nlohmann::json::array();
  auto reply = std::move(frame.waiting);
  answer(reply.get(), text);
}

void WebPageControllerInputBridge::answer(WebKitScriptMessageReply* reply, const std::string& text) {
  JSCValue* value = jsc_value_new_string(replyContext.get(), text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

void WebPageControllerInputBridge::dropFrames(bool tellFrames) {
  // A frame that is still there registers again when told to reset.
  for (auto& [key, frame] : frames)
    if (tellFrames && frame.waiting) answer(frame.waiting.get(), R"([{"reset":true}])");
  frames.clear();
  topFrame.reset();
  targetFrame.reset();
  pendingSession.reset();
  probeToken.reset();
  publish({});
}

void WebPageControllerInputBridge::endSession() {
  targetFrame.reset();
  pendingSession.reset();
  probeToken.reset();
  auto next = status_;
  next.state = topFrame ? WebControllerInputStatus::State::registered : WebControllerInputStatus::State::idle;
  next.sessionID.reset();
  next.frameID = topFrame;
  publish(std::move(next));
}

void WebPageControllerInputBridge::publish(WebControllerInputStatus status) {
  if (status == status_) return;
  status_ = std::move(status);
  if (onStatusChange) onStatusChange(status_);
}

} // namespace nembra
