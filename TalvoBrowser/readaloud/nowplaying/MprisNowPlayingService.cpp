/*
 * Puts the now-playing controller on D-Bus. Method calls become commands queued on the controller,
 * property reads are answered from its status, position and last state, and its signals go out as
 * PropertiesChanged and Seeked. The static callbacks get the object as their user data and, apart
 * from the one for property writes, work on it. One function supplies the values for single reads
 * and for full publications, so the two cannot disagree.
 */
#include "readaloud/nowplaying/MprisNowPlayingService.h"

#include "readaloud/nowplaying/ReaderNowPlayingController.h"

#include <fmt/format.h>

#include <cmath>
#include <unistd.h>

namespace readaloud {

namespace {

constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* notSupportedError = "org.freedesktop.DBus.Error.NotSupported";
constexpr const char* trackPathPrefix = "/org/talvobrowser/TalvoBrowser/track/";
constexpr const char* albumTitle = "Talvo Browser";
constexpr double microsecondsPerSecond = 1e6;

// The constructor picks the interfaces by index, 0 for the root and 1 for the player, so their
// order matters. GDBus checks calls against this text: arguments reach handleMethod in the types
// listed here, and undeclared methods are refused before it runs.
constexpr const char* introspectionXml = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// The properties that follow a publication.
constexpr const char* publishedProperties[] = {"Metadata",      "PlaybackStatus", "Rate",     "CanGoNext",
                                               "CanGoPrevious", "CanPlay",        "CanPause", "CanSeek"};

// These words are fixed by MPRIS. Stopped leaves the switch and shares the last return with a
// value outside the enum.
const char* statusText(ReaderNowPlayingStatus status) {
  switch (status) {
  case ReaderNowPlayingStatus::playing: return "Playing";
  case ReaderNowPlayingStatus::paused: return "Paused";
  case ReaderNowPlayingStatus::stopped: break;
  }
  return "Stopped";
}

// MPRIS counts time in whole microseconds. The value is rounded, not cut: 1.2345678 s becomes
// 1234568.
gint64 microseconds(double seconds) { return static_cast<gint64>(std::llround(seconds * microsecondsPerSecond)); }

// MPRIS wants the desktop file's name without its .desktop ending, and the application id serves
// as that. The result is empty when there is no default application or it has no id.
std::string desktopEntry() {
  GApplication* application = g_application_get_default();
  const char* id = application ? g_application_get_application_id(application) : nullptr;
  return id ? id : "";
}

} // namespace

std::unique_ptr<MprisNowPlayingService> MprisNowPlayingService::connect(ReaderNowPlayingController& controller) {
  runtime::GLibError error;
  // Blocks until the session bus answers. This reference lasts for the call only; the constructor
  // retains its own.
  const auto bus =
      runtime::GObjectRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    g_message("now playing: no session bus (%s)", error ? error->message : "?");
    return nullptr;
  }
  return std::make_unique<MprisNowPlayingService>(controller, bus.get());
}

MprisNowPlayingService::MprisNowPlayingService(ReaderNowPlayingController& controller, GDBusConnection* connection)
    : controller(controller), connection(runtime::GObjectRef<GDBusConnection>::retain(connection)) {
  static const GDBusInterfaceVTable vtable{onMethodCall, onGetProperty, onSetProperty, {}};
  introspection = g_dbus_node_info_new_for_xml(introspectionXml, nullptr);
  runtime::GLibError error;
  // A failed registration leaves the id at 0, which isExported and the destructor test.
  // Construction goes on regardless.
  rootID = g_dbus_connection_register_object(connection, objectPath, introspection->interfaces[0], &vtable, this,
                                             nullptr, error.out());
  if (!rootID) g_warning("now playing: cannot export the player (%s)", error ? error->message : "?");
  playerID = g_dbus_connection_register_object(connection, objectPath, introspection->interfaces[1], &vtable, this,
                                               nullptr, error.out());
  if (!playerID) g_warning("now playing: cannot export the player (%s)", error ? error->message : "?");
  // Asked for after the objects are registered, so a client that reacts to the name finds the
  // player behind it. The callbacks come later from the main loop, not from inside this call.
  // Without queueing, a name held elsewhere leads to onNameLost instead of a wait for its owner to
  // leave.
  nameID = g_bus_own_name_on_connection(connection, busName, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, onNameAcquired,
                                        onNameLost, this, nullptr);
  // Clients can already read this status, so publishStatus has to send only what differs from it.
  lastSentStatus = statusText(controller.status());
  stateConnection = controller.stateChanged.connect([this] { publishState(); });
  statusConnection = controller.statusChanged.connect([this] { publishStatus(); });
  seekConnection = controller.seeked.connect([this](double seconds) { publishSeek(seconds); });
}

// The controller's signals are cut first, so nothing is published during the teardown. The names
// are given up before the objects, so that the name does not stay behind without a player. An id
// of 0 was never handed out and must not be released.
MprisNowPlayingService::~MprisNowPlayingService() {
  stateConnection.reset();
  statusConnection.reset();
  seekConnection.reset();
  if (nameID) g_bus_unown_name(nameID);
  if (instanceNameID) g_bus_unown_name(instanceNameID);
  if (playerID) g_dbus_connection_unregister_object(connection.get(), playerID);
  if (rootID) g_dbus_connection_unregister_object(connection.get(), rootID);
  g_dbus_node_info_unref(introspection);
}

// Session 7 and chapter index 2 end in s7_c2; a negative index counts as 0. The underscore is one
// of the few signs an object path allows. With the session in the id, a chapter of one session is
// not taken for the same chapter of another.
std::string MprisNowPlayingService::trackID(std::uint64_t session, int chapterIndex) {
  return fmt::format("{}s{}_c{}", trackPathPrefix, session, chapterIndex < 0 ? 0 : chapterIndex);
}

// Serves the plain name and the per-process one, so the name stored is whichever was granted last.
void MprisNowPlayingService::onNameAcquired(GDBusConnection*, const gchar* name, gpointer self) {
  static_cast<MprisNowPlayingService*>(self)->ownedName_ = name;
}

// Runs when a name is refused or later taken away. The connection is null when the bus itself has
// gone, and then no other name can be asked for. The flag allows a single fallback: this callback
// serves the instance name too, and would otherwise request it again and overwrite its id.
void MprisNowPlayingService::onNameLost(GDBusConnection* connection, const gchar*, gpointer data) {
  auto* self = static_cast<MprisNowPlayingService*>(data);
  self->ownedName_.clear();
  if (self->triedInstanceName || !connection) return;
  // Another process holds the plain name: take this process's own one.
  self->triedInstanceName = true;
  // Process 4242 asks for the plain name followed by .instance4242. The word before the number is
  // needed, since a part of a bus name may not start with a digit.
  const std::string instance = fmt::format("{}.instance{}", busName, static_cast<long>(getpid()));
  self->instanceNameID = g_bus_own_name_on_connection(connection, instance.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                                      onNameAcquired, onNameLost, self, nullptr);
}

// The interface is not passed on: the two share no method name, so the name alone decides.
void MprisNowPlayingService::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                          const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                          gpointer self) {
  static_cast<MprisNowPlayingService*>(self)->handleMethod(method, parameters, invocation);
}

// The interface goes along because property answers root and player names separately. The error
// stays unset, as each declared property gets a value.
GVariant* MprisNowPlayingService::onGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                                                const gchar* property, GError**, gpointer self) {
  return static_cast<MprisNowPlayingService*>(self)->property(interface, property);
}

// Rate and Volume are declared writable, so writes do arrive. TRUE reports success to the client
// although nothing changes.
gboolean MprisNowPlayingService::onSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                               GVariant*, GError**, gpointer) {
  // Times are already heard seconds at the reading speed and volume is the desktop mixer's: writes are ignored.
  return TRUE;
}

// Each path answers the invocation exactly once, since the client waits for a reply and the return
// call uses the invocation up. A reply means that the request was taken, not that a command was
// carried out.
void MprisNowPlayingService::handleMethod(const std::string& method, GVariant* parameters,
                                          GDBusMethodInvocation* invocation) {
  using Kind = ReaderNowPlayingCommand::Kind;
  // Commands without arguments. They are queued whatever the last state says: Next on the last
  // chapter goes out too, although CanGoNext is false there.
  static const std::pair<const char*, Kind> plainCommands[] = {
      {"Play", Kind::play},
      {"Pause", Kind::pause},
      {"PlayPause", Kind::toggle},
      {"Stop", Kind::stop},
      {"Previous", Kind::previousChapter},
      {"Next", Kind::nextChapter},
  };
  for (const auto& [name, kind] : plainCommands) {
    if (method == name) {
      controller.queueCommand(ReaderNowPlayingCommand::of(kind));
      g_dbus_method_invocation_return_value(invocation, nullptr);
      return;
    }
  }
  if (method == "Seek") {
    gint64 offset = 0;
    g_variant_get(parameters, "(x)", &offset);
    if (controller.lastState()) {
      // The offset is relative and signed while the command wants seconds from the chapter's
      // start. At 12 s an offset of -15000000 gives -3, which becomes 0. Without a state the call
      // is answered but nothing is queued.
      const double target = controller.position() + static_cast<double>(offset) / microsecondsPerSecond;
      controller.queueCommand(ReaderNowPlayingCommand::seek(target < 0 ? 0 : target));
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (method == "SetPosition") {
    const gchar* track = nullptr;
    gint64 position = 0;
    // The & borrows the path from the parameters instead of copying it, so it must not be freed or
    // used after them.
    g_variant_get(parameters, "(&ox)", &track, &position);
    const auto& state = controller.lastState();
    // Only the chapter the desktop was shown counts; a stale or negative request does nothing.
    if (state && position >= 0 && track == trackID(controller.sessionID(), state->chapterIndex))
      controller.queueCommand(ReaderNowPlayingCommand::seek(static_cast<double>(position) / microsecondsPerSecond));
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  if (method == "Raise" || method == "Quit") {
    // CanRaise and CanQuit are false.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    return;
  }
  // OpenUri is the one declared method that gets here. An error, unlike the empty replies above,
  // tells the client that nothing was opened.
  g_dbus_method_invocation_return_dbus_error(invocation, notSupportedError,
                                             "Opening files or addresses is not supported");
}

// Each value must have the type declared in the introspection text. A newly declared property
// needs its own line here, or it falls through to an empty string list on the root and to false on
// the player.
GVariant* MprisNowPlayingService::property(const std::string& interface, const std::string& name) const {
  if (interface == rootInterface) {
    if (name == "CanQuit" || name == "CanRaise" || name == "HasTrackList") return g_variant_new_boolean(FALSE);
    if (name == "Identity") return g_variant_new_string(identity);
    if (name == "DesktopEntry") return g_variant_new_string(desktopEntry().c_str());
    return g_variant_new_strv(nullptr, 0); // no URI schemes or MIME types
  }
  // Null until there is a state. The player still answers then, with rate 1.0, empty metadata and
  // each Can flag but CanControl false.
  const auto& state = controller.lastState();
  if (name == "PlaybackStatus") return g_variant_new_string(statusText(controller.status()));
  // Paused is the status, never rate 0.
  if (name == "Rate") return g_variant_new_double(state ? state->rate : 1.0);
  if (name == "Metadata") return metadata();
  if (name == "Volume") return g_variant_new_double(1.0);
  // Asked of the controller at each read and left out of the published set: MPRIS clients count on
  // by themselves from the rate and status, and Seeked corrects them.
  if (name == "Position") return g_variant_new_int64(microseconds(controller.position()));
  if (name == "MinimumRate") return g_variant_new_double(minimumRate);
  if (name == "MaximumRate") return g_variant_new_double(maximumRate);
  if (name == "CanControl") return g_variant_new_boolean(TRUE);
  bool enabled = false;
  if (state) {
    // The index counts from 0. Of 5 chapters, index 3 gives 4 < 5 and Next is on; index 4 gives 5
    // < 5 and it is off.
    if (name == "CanGoNext") enabled = state->chapterIndex + 1 < state->chapterCount;
    if (name == "CanGoPrevious") enabled = state->chapterIndex > 0;
    // MPRIS clients read these as "there is something to play or pause", whatever the status:
    // a player that cannot play while playing is skipped by them (metadata, play-pause).
    if (name == "CanPlay" || name == "CanPause") enabled = true;
    if (name == "CanSeek") enabled = state->duration > 0;
  }
  return g_variant_new_boolean(enabled);
}

// Gives an empty dictionary when there is no state. The result is a floating reference, taken over
// by whatever it is handed to.
GVariant* MprisNowPlayingService::metadata() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  if (const auto& state = controller.lastState()) {
    const std::string track = trackID(controller.sessionID(), state->chapterIndex);
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    // An unknown length is left out rather than told as none.
    if (state->duration > 0)
      g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(microseconds(state->duration)));
    g_variant_builder_add(&builder, "{sv}", "xesam:title", g_variant_new_string(state->title.c_str()));
    // The format defines the artist as a list, so the chapter's name goes in as a list of one.
    const char* artists[] = {state->chapter.c_str(), nullptr};
    g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
    g_variant_builder_add(&builder, "{sv}", "xesam:album", g_variant_new_string(albumTitle));
    // Track numbers start at 1, so index 0 is track 1.
    g_variant_builder_add(&builder, "{sv}", "xesam:trackNumber", g_variant_new_int32(state->chapterIndex + 1));
    if (const auto& art = controller.artworkFile()) {
      // Clients expect a URI, not a path. The conversion fails for a relative path, and the
      // picture is then left out.
      const runtime::GLibText uri(g_filename_to_uri(art->c_str(), nullptr, nullptr));
      if (uri) g_variant_builder_add(&builder, "{sv}", "mpris:artUrl", g_variant_new_string(uri.get()));
    }
  }
  return g_variant_builder_end(&builder);
}

// Takes over the floating dictionary, so callers must not release it. The null destination sends
// the signal to every listener, and the null in the tuple makes an empty list of invalidated
// names, as each change carries its new value.
void MprisNowPlayingService::emitPlayerChanges(GVariant* changed) {
  g_dbus_connection_emit_signal(connection.get(), nullptr, objectPath, "org.freedesktop.DBus.Properties",
                                "PropertiesChanged", g_variant_new("(s@a{sv}as)", playerInterface, changed, nullptr),
                                nullptr);
}

// Sends the whole set without comparing it to the last one. Noting the status here keeps
// publishStatus from sending the same one again.
void MprisNowPlayingService::publishState() {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const char* name : publishedProperties)
    g_variant_builder_add(&builder, "{sv}", name, property(playerInterface, name));
  lastSentStatus = statusText(controller.status());
  emitPlayerChanges(g_variant_builder_end(&builder));
}

void MprisNowPlayingService::publishStatus() {
  const std::string status = statusText(controller.status());
  // Compares with what was last sent by either publisher, so a repeated status causes no signal.
  if (status == lastSentStatus) return;
  lastSentStatus = status;
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&builder, "{sv}", "PlaybackStatus", g_variant_new_string(status.c_str()));
  emitPlayerChanges(g_variant_builder_end(&builder));
}

// Carries the new position itself, not the distance jumped: 90.5 s goes out as 90500000.
void MprisNowPlayingService::publishSeek(double seconds) {
  g_dbus_connection_emit_signal(connection.get(), nullptr, objectPath, playerInterface, "Seeked",
                                g_variant_new("(x)", microseconds(seconds)), nullptr);
}

} // namespace readaloud
