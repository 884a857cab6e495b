// libFuzzer harness for the messages our controller script posts from a
// page's frames (the bridge reads them before acting). Aborts on a broken promise:
// - a message read has a frame key of 32 lower-case hexadecimal digits;
// - a release reason is one a page may give; a failure text is at most 200
//   bytes of whole UTF-8 characters and begins the text the page sent;
// - writing a message read back as JSON reads as the same message.
#include "nembra/WebControllerPageMessage.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#define CONTROLLER_FUZZ_CHECK(condition, message)          \
  do {                                                     \
    if (!(condition)) {                                    \
      std::fprintf(stderr, "check failed: %s\n", message); \
      std::abort();                                        \
    }                                                      \
  } while (0)

namespace {

using Message = nembra::WebControllerPageMessage;

bool isWholeUTF8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || at + length > text.size()) return false;
    for (std::size_t i = 1; i < length; ++i)
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    at += length;
  }
  return true;
}

const char* kindName(Message::Kind kind) {
  switch (kind) {
  case Message::Kind::wait: return "wait";
  case Message::Kind::probe: return "probe";
  case Message::Kind::ready: return "ready";
  case Message::Kind::release: return "release";
  case Message::Kind::failed: return "failed";
  case Message::Kind::focus: return "focus";
  case Message::Kind::other: return "later-kind";
  }
  return "";
}

std::string written(const Message& message) {
  nlohmann::json json{{"kind", kindName(message.kind)}, {"frame", message.frame}};
  if (message.kind == Message::Kind::wait) json["top"] = message.isTop;
  if (message.token) json["token"] = *message.token;
  if (message.session) json["session"] = *message.session;
  if (message.reason) json["reason"] = *message.reason;
  if (message.kind == Message::Kind::failed) json["message"] = message.failureMessage;
  return json.dump();
}

bool same(const Message& a, const Message& b) {
  return a.kind == b.kind && a.frame == b.frame && a.isTop == b.isTop && a.token == b.token && a.session == b.session &&
         a.reason == b.reason && a.failureMessage == b.failureMessage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto message = nembra::parseWebControllerPageMessage(text);
  if (!message) return 0;

  CONTROLLER_FUZZ_CHECK(message->frame.size() == Message::frameKeyLength, "frame key length");
  for (char c : message->frame)
    CONTROLLER_FUZZ_CHECK((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "frame key digit");
  static const std::set<std::string> reasons{"blur", "hidden-page", "pagehide", "frame-gone"};
  if (message->reason) CONTROLLER_FUZZ_CHECK(reasons.contains(*message->reason), "release reason");
  CONTROLLER_FUZZ_CHECK(message->failureMessage.size() <= Message::maximumFailureBytes, "failure text length");
  CONTROLLER_FUZZ_CHECK(isWholeUTF8(message->failureMessage), "failure text cut inside a character");
  if (message->kind == Message::Kind::failed) {
    const auto sent = nlohmann::json::parse(text, nullptr, false);
    const auto field = sent.find("message");
    const std::string original = field != sent.end() && field->is_string() ? field->get<std::string>() : "";
    CONTROLLER_FUZZ_CHECK(original.starts_with(message->failureMessage), "failure text is not the page's");
  }

  const auto again = nembra::parseWebControllerPageMessage(written(*message));
  CONTROLLER_FUZZ_CHECK(again.has_value(), "a message read does not read back");
  CONTROLLER_FUZZ_CHECK(same(*message, *again), "a message read back differs");
  return 0;
}
