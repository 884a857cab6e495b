/*
 * Turns requests that page frames hold open into a command channel, and runs the controller
 * session over it. A frame's wait message parks a reply; enqueue adds a command to that frame's
 * queue, and flush spends the parked reply on the whole queue as one JSON array. A session starts
 * with a probe to the top frame; the frame that returns its token becomes the target and is sent
 * begin, and its ready message completes the session. Status changes go through publish, which
 * stays silent when nothing differs.
 */
#include "nembra/WebPageControllerInputBridge.h"

#include "nembra/PageResources.h"
#include "nembra/WebControllerPageMessage.h"
#include "runtime/CallbackGuard.h"

#include <algorithm>
#include <array>

// A reply is a boxed type with its own reference count, so the GObject ref functions do not fit
// it.
template <>
struct runtime::GObjectRefTraits<WebKitScriptMessageReply> {
  static WebKitScriptMessageReply* ref(WebKitScriptMessageReply* reply) {
    return webkit_script_message_reply_ref(reply);
  }
  static void unref(WebKitScriptMessageReply* reply) { webkit_script_message_reply_unref(reply); }
};

namespace nembra {

// The header's limit and the parser's must stay equal; changing one alone stops the build.
static_assert(WebPageControllerInputBridge::maximumFailureMessageBytes == WebControllerPageMessage::maximumFailureBytes);

namespace {

gboolean messageReceived(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<WebPageControllerInputBridge*>(data);
  if (!jsc_value_is_string(value)) return FALSE;
  // Answers are made in the engine's own context for messages, not in a second one.
  bridge->noteMessageContext(jsc_value_get_context(value));
  const runtime::GLibText text(jsc_value_to_string(value));
  const std::string message = text.str();
  // A page's message is outside input: whatever its handling throws stops here.
  gboolean handled = FALSE;
  // If receive throws, the assignment does not happen and handled stays FALSE.
  runtime::callFromC("controller page message", [&] { handled = bridge->receive(message, reply); });
  return handled;
}

} // namespace

WebPageControllerInputBridge::WebPageControllerInputBridge(WebKitUserContentManager* userContent)
    : userContent(userContent) {
  // Registered for our world only: page scripts cannot reach the handler.
  webkit_user_content_manager_register_script_message_handler_with_reply(userContent, messageHandlerName,
                                                                         scriptWorldName);
  // The detail after the colons is written out by hand and must match messageHandlerName.
  messageHandler = g_signal_connect(userContent, "script-message-with-reply-received::talvoController",
                                    G_CALLBACK(messageReceived), this);
}

WebPageControllerInputBridge::~WebPageControllerInputBridge() { detach(); }

// A null userContent marks the bridge as detached, so a second call, such as the destructor's,
// does nothing. It is cleared before dropFrames, so that a listener told of the status reset can
// no longer begin a session. The callbacks go last, which lets that reset still be heard.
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
  // The manager holds its own reference by now.
  webkit_user_script_unref(script);
}

// ---- requests from the model ---------------------------------------------

void WebPageControllerInputBridge::setActive(bool value) {
  if (value == active) return;
  active = value;
  // Hits a session still connecting as well as a ready one. Becoming active starts nothing by
  // itself.
  if (!active && hasSession()) releaseAll("inactive");
}

// Needs exactly the registered state, so a connecting, ready or failed bridge refuses. After a
// failure that lasts until dropFrames resets the status.
bool WebPageControllerInputBridge::canBeginSession() const {
  return userContent && active && topFrame && status_.state == WebControllerInputStatus::State::registered;
}

// Starts the handshake and returns before its outcome is known; that arrives as a status change.
// The fresh token makes a late answer to an earlier probe fail its comparison.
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
    // Keys of another session are skipped: of three events with one from an earlier session, two
    // are sent, in their given order.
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
  // Must come before endSession, which clears targetFrame. While the probe is still out there is
  // no target, and just our own state is reset.
  if (targetFrame) enqueue(*targetFrame, {{"release", std::string(reason)}});
  endSession();
}

void WebPageControllerInputBridge::refreshCurrentDocumentRegistration() {
  // The status goes out from the main loop, after the caller's own steps.
  refresh = runtime::runWhenIdle([this] {
    // Reports the status even if it has not changed, unlike publish. The top frame is checked when
    // the callback runs, so one dropped in the meantime is not reported.
    if (topFrame && onStatusChange) onStatusChange(status_);
  });
}

// ---- events of the page ----------------------------------------------------

void WebPageControllerInputBridge::mainFrameCommitted() {
  navigating = false;
  // Asked before dropFrames wipes the session. If the old document's pagehide already ended it,
  // hasSession is false and the release is not reported twice.
  if (hasSession() && onRelease) onRelease("navigation");
  dropFrames(true);
}

void WebPageControllerInputBridge::contentTerminated() {
  if (hasSession() && onRelease) onRelease("content-terminated");
  // The process that held the requests is gone, so no frame is told to reset.
  dropFrames(false);
}

void WebPageControllerInputBridge::pageReleased(const std::string& reason) {
  // The status still names the frame that held the session while the model hears of it.
  if (onRelease) onRelease(reason);
  endSession();
}

// Returns false when detached or when the text does not parse. A well-formed message that is stale
// or comes from the wrong frame is answered, ignored and still counts as handled.
bool WebPageControllerInputBridge::receive(const std::string& text, WebKitScriptMessageReply* reply) {
  if (!userContent) return false;
  auto parsed = parseWebControllerPageMessage(text);
  if (!parsed) return false;
  auto& message = *parsed;
  using Kind = WebControllerPageMessage::Kind;

  if (message.kind == Kind::wait) {
    // A frame already known keeps its entry, so commands queued since its last wait survive and
    // isTop stays as first registered.
    auto [entry, added] = frames.try_emplace(message.frame);
    Frame& frame = entry->second;
    // One reply is parked per frame; an older one is closed with an empty command list.
    if (frame.waiting) answer(frame.waiting.get(), "[]");
    frame.waiting = runtime::GObjectRef<WebKitScriptMessageReply>::retain(reply);
    if (added) {
      frame.isTop = message.isTop;
      if (frame.isTop && topFrame != message.frame) {
        topFrame = message.frame;
        auto next = status_;
        // Other states are left alone, so a new top frame does not by itself clear a failure.
        if (next.state == WebControllerInputStatus::State::idle) next.state = WebControllerInputStatus::State::registered;
        if (!next.sessionID) next.frameID = message.frame;
        publish(std::move(next));
        if (!hasSession() && onReady) onReady();
      }
    }
    // Sends what was queued while no reply was parked. If onReady has just begun a session, its
    // probe may have used the reply already, and this does nothing.
    flush(frame);
    return true;
  }

  // Commands travel on wait replies alone, so the other kinds are closed at once.
  answer(reply, "null");
  if (!frames.contains(message.frame)) return true;
  switch (message.kind) {
  case Kind::probe:
    if (!message.token || !probeToken || *message.token != *probeToken || !pendingSession) return true;
    // The token works once: the first frame to return it becomes the target.
    probeToken.reset();
    targetFrame = message.frame;
    enqueue(message.frame,
            {{"begin", {{"session", pendingSession->uuidString()}, {"legacyKeyCode", pendingLegacyKeyCode}}}});
    break;
  case Kind::ready: {
    if (!message.session || !pendingSession || targetFrame != message.frame ||
        *message.session != pendingSession->uuidString())
      return true;
    auto next = status_;
    next.state = WebControllerInputStatus::State::ready;
    // Moves the id from pending to the status, so a repeated ready message finds nothing pending
    // and is ignored.
    next.sessionID = std::exchange(pendingSession, std::nullopt);
    next.frameID = message.frame;
    publish(std::move(next));
    break;
  }
  case Kind::release: {
    if (!message.reason || targetFrame != message.frame || !hasSession()) return true;
    // The top document hides for the one a load brings.
    const bool leavesForLoad = *message.reason == "pagehide" && navigating && frames.at(message.frame).isTop;
    // With a load under way, "pagehide" from the top frame is reported as "navigation"; from a
    // subframe it stays "pagehide".
    pageReleased(leavesForLoad ? "navigation" : *message.reason);
    break;
  }
  case Kind::failed: {
    // The top frame may report failure too, since it can fail before any target is known.
    if (targetFrame != message.frame && topFrame != message.frame) return true;
    targetFrame.reset();
    pendingSession.reset();
    probeToken.reset();
    auto next = status_;
    next.state = WebControllerInputStatus::State::failed;
    next.sessionID.reset();
    next.failureMessage = std::move(message.failureMessage);
    publish(std::move(next));
    break;
  }
  case Kind::focus:
    // The user came back to the page: input may resume.
    if (!hasSession() && onReady) onReady();
    break;
  // A wait message has returned above and does not get here.
  case Kind::wait:
  case Kind::other: break;
  }
  return true;
}

// ---- plumbing --------------------------------------------------------------

void WebPageControllerInputBridge::enqueue(const std::string& frameKey, nlohmann::json command) {
  const auto entry = frames.find(frameKey);
  // A command for a frame that is no longer registered is dropped.
  if (entry == frames.end()) return;
  entry->second.queued.push_back(std::move(command));
  flush(entry->second);
}

void WebPageControllerInputBridge::flush(Frame& frame) {
  if (!frame.waiting || frame.queued.empty()) return;
  const std::string text = frame.queued.dump();
  // Queue and reply are both emptied before answering, so neither is used twice. A release and
  // then a probe queued between two waits go out together, in that order.
  frame.queued = nlohmann::json::array();
  auto reply = std::move(frame.waiting);
  answer(reply.get(), text);
}

void WebPageControllerInputBridge::answer(WebKitScriptMessageReply* reply, const std::string& text) {
  // The context was noted in messageReceived before any reply reached receive. The frame gets a
  // string holding JSON, not an object.
  const auto value = runtime::GObjectRef<JSCValue>::adopt(jsc_value_new_string(replyContext.get(), text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

void WebPageControllerInputBridge::dropFrames(bool tellFrames) {
  // A frame that is still there registers again when told to reset.
  for (auto& [key, frame] : frames)
    if (tellFrames && frame.waiting) answer(frame.waiting.get(), R"([{"reset":true}])");
  // Parked replies are released here, so any answer has to be given before.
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
  // The frames stay registered, so a new session can begin without another registration.
  next.state = topFrame ? WebControllerInputStatus::State::registered : WebControllerInputStatus::State::idle;
  next.sessionID.reset();
  next.frameID = topFrame;
  publish(std::move(next));
}

void WebPageControllerInputBridge::publish(WebControllerInputStatus status) {
  if (status == status_) return;
  // Stored before the listener runs, so that status() read from inside it gives the new value.
  status_ = std::move(status);
  if (onStatusChange) onStatusChange(status_);
}

} // namespace nembra
