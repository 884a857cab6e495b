// libFuzzer harness for the desktop media controls: method calls and property
// reads any program on the session bus may send the read-aloud's MPRIS player,
// over a real D-Bus connection (a socket pair, no bus daemon). Input: a byte
// for what is playing (chapter, length, place, speed, playing or not), a byte
// for the call, then its argument: a byte for its shape (the player's own
// track, another path, a number, a text, a type the call does not take), then
// the number and the text. Aborts on a broken promise:
// - every call is answered;
// - a command that reaches the reading is one of the player's, and a seek
//   lands at a finite place at or after the chapter's start;
// - a position is asked only for the chapter the desktop was shown.
#include <gio/gio.h>
#include <sys/socket.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzCheck.h"
#include "readaloud/nowplaying/MprisNowPlayingService.h"
#include "readaloud/nowplaying/ReaderNowPlayingController.h"
#include "runtime/GLibOwnership.h"

namespace {

using readaloud::ReaderNowPlayingCommand;

struct Reading : readaloud::ReaderNowPlayingPlayback {
  readaloud::ReaderNowPlayingState state;
  std::vector<ReaderNowPlayingCommand> heard;
  readaloud::ReaderNowPlayingState nowPlayingState() const override { return state; }
  void handleRemoteCommand(const ReaderNowPlayingCommand& command) override { heard.push_back(command); }
  void handleAudioInterruption(bool, bool) override {}
};

void spinUntil(const bool& done) {
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

// Both ends of a peer-to-peer connection over a socket pair.
struct Peers {
  GDBusConnection* player = nullptr;
  GDBusConnection* desktop = nullptr;

  Peers() {
    GSocket* sockets[2] = {};
    int fds[2];
    fuzzCheck(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "no socket pair");
    for (int i = 0; i < 2; ++i) sockets[i] = g_socket_new_from_fd(fds[i], nullptr);
    GSocketConnection* streams[2];
    for (int i = 0; i < 2; ++i) streams[i] = g_socket_connection_factory_create_connection(sockets[i]);
    gchar* guid = g_dbus_generate_guid();
    int ready = 0;
    const auto made = [](GObject*, GAsyncResult* result, gpointer data) {
      auto* self = static_cast<std::pair<GDBusConnection**, int*>*>(data);
      *self->first = g_dbus_connection_new_finish(result, nullptr);
      ++*self->second;
    };
    std::pair<GDBusConnection**, int*> playerSlot{&player, &ready}, desktopSlot{&desktop, &ready};
    g_dbus_connection_new(G_IO_STREAM(streams[0]), guid,
                          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_SERVER |
                                                            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_ALLOW_ANONYMOUS),
                          nullptr, nullptr, made, &playerSlot);
    g_dbus_connection_new(G_IO_STREAM(streams[1]), nullptr, G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
                          nullptr, made, &desktopSlot);
    while (ready < 2) g_main_context_iteration(nullptr, TRUE);
    g_free(guid);
    fuzzCheck(player && desktop, "no D-Bus peers");
    answerNameRequests();
  }

  // The desktop's end answers the player's name requests as a session bus
  // does: the name is the player's.
  void answerNameRequests() {
    static const char* xml = R"(<node><interface name="org.freedesktop.DBus">
      <method name="RequestName"><arg direction="in" type="s"/><arg direction="in" type="u"/>
        <arg direction="out" type="u"/></method>
      <method name="ReleaseName"><arg direction="in" type="s"/><arg direction="out" type="u"/></method>
    </interface></node>)";
    static const GDBusInterfaceVTable vtable{[](GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                                const gchar*, GVariant*, GDBusMethodInvocation* invocation, gpointer) {
                                               g_dbus_method_invocation_return_value(invocation,
                                                                                     g_variant_new("(u)", 1u));
                                             },
                                             nullptr,
                                             nullptr,
                                             {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
    fuzzCheck(g_dbus_connection_register_object(desktop, "/org/freedesktop/DBus", info->interfaces[0], &vtable, nullptr,
                                                nullptr, nullptr) != 0,
              "no bus stand-in");
    g_dbus_node_info_unref(info);
  }
};

constexpr const char* methods[] = {"Play", "Pause",       "PlayPause", "Stop",  "Previous", "Next",
                                   "Seek", "SetPosition", "OpenUri",   "Raise", "Quit",     "Missing"};
constexpr const char* properties[] = {"PlaybackStatus", "Rate",        "Metadata",     "Volume",
                                      "Position",       "MinimumRate", "MaximumRate",  "CanGoNext",
                                      "CanGoPrevious",  "CanPlay",     "CanPause",     "CanSeek",
                                      "CanControl",     "Identity",    "DesktopEntry", "SupportedUriSchemes",
                                      "Nothing"};

// The argument the input describes, a reference of the caller's own: the
// first byte picks its shape (the player's or another), the rest fills it.
GVariant* argument(std::string_view rest, const std::string& track) {
  const std::uint8_t shape = rest.empty() ? 0 : static_cast<std::uint8_t>(rest[0]);
  const std::string_view bytes = rest.empty() ? rest : rest.substr(1);
  gint64 number = 0;
  std::memcpy(&number, bytes.data(), std::min(bytes.size(), sizeof number));
  const std::string_view text = bytes.size() > sizeof number ? bytes.substr(sizeof number) : std::string_view();
  const std::string valid =
      runtime::GLibText(g_utf8_make_valid(text.empty() ? "" : text.data(), static_cast<gssize>(text.size()))).str();
  GVariant* value = nullptr;
  switch (shape % 6) {
  case 0: value = g_variant_new("()"); break;
  case 1: value = g_variant_new("(x)", number); break;
  case 2: value = g_variant_new("(ox)", track.c_str(), number); break;
  case 3: value = g_variant_new("(ox)", g_variant_is_object_path(valid.c_str()) ? valid.c_str() : "/", number); break;
  case 4: value = g_variant_new("(s)", valid.c_str()); break;
  case 5: value = g_variant_new("(i)", static_cast<gint32>(number)); break;
  }
  return g_variant_ref_sink(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static Peers peers;
  auto& controller = readaloud::ReaderNowPlayingController::shared();
  static readaloud::MprisNowPlayingService service(controller, peers.player);
  static Reading reading;

  // What plays: as the reading publishes it, never from the bus.
  const std::uint8_t shape = data[0];
  reading.state = {};
  reading.state.isPrivate = true; // no cover drawn
  reading.state.chapterCount = 1 + (shape & 0x0F);
  reading.state.chapterIndex = (shape >> 4) % reading.state.chapterCount;
  reading.state.duration = (shape & 0x10) ? 0 : 600;
  reading.state.elapsed = (shape & 0x20) ? 30 : 0;
  reading.state.rate = (shape & 0x40) ? 2.5 : 1;
  reading.state.isPlaying = shape & 0x80;
  controller.claim(reading);
  controller.update(reading, true);
  const std::string track =
      readaloud::MprisNowPlayingService::trackID(controller.sessionID(), reading.state.chapterIndex);
  reading.heard.clear();

  const std::uint8_t call = data[1];
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const char* interface = "org.mpris.MediaPlayer2.Player";
  const char* method = methods[call % std::size(methods)];
  GVariant* parameters = nullptr;
  if (call & 0x80) {
    // A property read, or all of them.
    interface = "org.freedesktop.DBus.Properties";
    const char* owner = (call & 0x40) ? "org.mpris.MediaPlayer2" : "org.mpris.MediaPlayer2.Player";
    if (call & 0x20) {
      method = "GetAll";
      parameters = g_variant_ref_sink(g_variant_new("(s)", owner));
    } else {
      method = "Get";
      parameters = g_variant_ref_sink(g_variant_new("(ss)", owner, properties[call % std::size(properties)]));
    }
  } else {
    if (call & 0x40) interface = "org.mpris.MediaPlayer2";
    parameters = argument(rest, track);
  }
  bool answered = false;
  g_dbus_connection_call(
      peers.desktop, nullptr, readaloud::MprisNowPlayingService::objectPath, interface, method, parameters, nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer done) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply) g_variant_unref(reply);
        *static_cast<bool*>(done) = true;
      },
      &answered);
  spinUntil(answered);
  // Commands reach the reading on a later turn.
  while (g_main_context_iteration(nullptr, FALSE)) {}
  for (const auto& command : reading.heard) {
    fuzzCheck(command.kind != ReaderNowPlayingCommand::Kind::skip, "a skip from the bus");
    if (command.kind == ReaderNowPlayingCommand::Kind::seek)
      fuzzCheck(std::isfinite(command.seekSeconds) && command.seekSeconds >= 0, "a seek before the start or nowhere");
  }
  if (std::string_view(method) == "SetPosition" && !reading.heard.empty()) {
    fuzzCheck(g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ox)")), "a position from a call of another shape");
    const gchar* asked = nullptr;
    gint64 position = 0;
    g_variant_get(parameters, "(&ox)", &asked, &position);
    fuzzCheck(asked == track && position >= 0, "a position asked for another chapter than the one shown");
  }
  g_variant_unref(parameters);
  return 0;
}
