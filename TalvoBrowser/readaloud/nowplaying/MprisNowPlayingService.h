#pragma once
// Desktop media controls over MPRIS: the now-playing slot exported on the
// session bus as org.mpris.MediaPlayer2 and its Player interface. Methods
// answer at once and queue their command on the slot; properties are read from
// the last publication. Nothing on the bus can make the program open a file
// or an address.
#include <gio/gio.h>
#include <sigc++/connection.h>

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/GLibOwnership.h"

#include "runtime/ScopedConnection.h"

namespace readaloud {

class ReaderNowPlayingController;
enum class ReaderNowPlayingStatus;

class MprisNowPlayingService {
public:
  static constexpr const char* busName = "org.mpris.MediaPlayer2.TalvoBrowser";
  static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
  static constexpr const char* identity = "Talvo Browser";
  static constexpr double minimumRate = 0.5;
  static constexpr double maximumRate = 3.0;

  // None without a session bus: reading goes on without now playing.
  static std::unique_ptr<MprisNowPlayingService> connect(ReaderNowPlayingController& controller);

  // Exports on the given connection and asks for the bus name.
  MprisNowPlayingService(ReaderNowPlayingController& controller, GDBusConnection* connection);
  ~MprisNowPlayingService();
  MprisNowPlayingService(const MprisNowPlayingService&) = delete;
  MprisNowPlayingService& operator=(const MprisNowPlayingService&) = delete;

  // The bus name held; empty until the bus has given one.
  const std::string& ownedName() const { return ownedName_; }
  bool isExported() const { return rootID != 0 && playerID != 0; }

  // The object path of a chapter of a session, the MPRIS track id.
  static std::string trackID(std::uint64_t session, int chapterIndex);

private:
  static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                           const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                 const gchar* property, GError** error, gpointer self);
  static gboolean onSetProperty(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
                                const gchar* property, GVariant* value, GError** error, gpointer self);
  static void onNameAcquired(GDBusConnection*, const gchar* name, gpointer self);
  static void onNameLost(GDBusConnection*, const gchar* name, gpointer self);

  void handleMethod(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation);
  GVariant* property(const std::string& interface, const std::string& name) const;
  GVariant* metadata() const;
  void publishState();
  void publishStatus();
  void publishSeek(double seconds);
  void emitPlayerChanges(GVariant* changed);

  ReaderNowPlayingController& controller;
  runtime::GObjectRef<GDBusConnection> connection;
  GDBusNodeInfo* introspection = nullptr;
  unsigned rootID = 0;
  unsigned playerID = 0;
  unsigned nameID = 0;
  unsigned instanceNameID = 0;
  bool triedInstanceName = false;
  std::string ownedName_;
  std::string lastSentStatus;
  runtime::ScopedConnection seekConnection;
  runtime::ScopedConnection stateConnection;
  runtime::ScopedConnection statusConnection;
};

} // namespace readaloud
