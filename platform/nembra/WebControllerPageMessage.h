#pragma once
// One message our controller script posts from a frame of a page, read from
// its JSON text. Anything of the wrong shape reads as nothing; the values
// that are kept are checked here (frame keys, release reasons, the length of
// a failure text), so the bridge only acts on what it can trust.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace nembra {

struct WebControllerPageMessage {
  enum class Kind {
    wait,    // a frame's open request for commands
    probe,   // the focused frame answers the probe
    ready,   // the frame took up a session
    release, // the page let go of every key
    failed,  // the frame's side failed
    focus,   // the user came back to the frame
    other,   // a kind of a later script: answered, otherwise ignored
  };

  Kind kind = Kind::other;
  // 32 lower-case hexadecimal digits.
  std::string frame;
  // wait: whether the frame is the top document's.
  bool isTop = false;
  // probe: the probe's token.
  std::optional<std::string> token;
  // ready: the session's id text.
  std::optional<std::string> session;
  // release: only the reasons a page may give ("blur", "hidden-page", "pagehide", "frame-gone").
  std::optional<std::string> reason;
  // failed: the page's text, cut to maximumFailureBytes without splitting a character.
  std::string failureMessage;

  static constexpr std::size_t frameKeyLength = 32;
  static constexpr std::size_t maximumFailureBytes = 200;
};

std::optional<WebControllerPageMessage> parseWebControllerPageMessage(std::string_view text);

} // namespace nembra
