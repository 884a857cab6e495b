/*
 * Acts as a D-Bus client of a media player under test. The constructor opens a private connection,
 * and call and get both go through invoke, which sends an asynchronous request and turns the main
 * loop until finished has filled in the answer. The typed readers string and boolean are built on
 * get and release the value themselves.
 */
#pragma once
// A desktop media control in the test: its own connection to the session bus,
// calling the player's methods and reading its properties while the main loop
// turns, as another process would.
#include "support/MainLoopWait.h"

#include <gio/gio.h>

#include <string>

namespace readaloudtest {

class MprisTestPeer {
public:
  explicit MprisTestPeer(std::string name) : name(std::move(name)) {
    // g_bus_get_sync would return the connection shared by the whole process; opening the address
    // by hand gives this peer its own connection and unique bus name.
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (address) {
      connection =
          g_dbus_connection_new_for_address_sync(address,
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, nullptr);
    }
    g_free(address);
  }
  ~MprisTestPeer() {
    if (connection) g_object_unref(connection);
  }
  MprisTestPeer(const MprisTestPeer&) = delete;
  MprisTestPeer& operator=(const MprisTestPeer&) = delete;

  bool isConnected() const { return connection != nullptr; }
  GDBusConnection* bus() const { return connection; }

  // The D-Bus error name of the answer; empty on success.
  std::string call(const char* method, GVariant* parameters = nullptr,
                   const char* interface = "org.mpris.MediaPlayer2.Player") {
    GVariant* reply = nullptr;
    std::string error;
    invoke(interface, method, parameters, &reply, &error);
    if (reply) g_variant_unref(reply);
    return error;
  }

  // The property's value, unboxed; the caller unrefs it. Null on failure.
  GVariant* get(const char* property, const char* interface = "org.mpris.MediaPlayer2.Player") {
    GVariant* reply = nullptr;
    std::string error;
    invoke("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, property), &reply, &error);
    if (!reply) return nullptr;
    GVariant* value = nullptr;
    // The reply is a tuple around a variant; value gets its own reference, so the reply can be
    // released before returning.
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
  }

  std::string string(const char* property, const char* interface = "org.mpris.MediaPlayer2.Player") {
    GVariant* value = get(property, interface);
    // A failed read and a value of another type both give the empty string.
    std::string text =
        value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? g_variant_get_string(value, nullptr) : "";
    if (value) g_variant_unref(value);
    return text;
  }

  bool boolean(const char* property, const char* interface = "org.mpris.MediaPlayer2.Player") {
    GVariant* value = get(property, interface);
    // False also stands for a failed read, so expecting false does not prove that the property
    // exists.
    const bool result = value && g_variant_get_boolean(value);
    if (value) g_variant_unref(value);
    return result;
  }

private:
  struct Answer {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  };

  static void finished(GObject* source, GAsyncResult* result, gpointer data) {
    auto* answer = static_cast<Answer*>(data);
    GError* error = nullptr;
    answer->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (error) {
      gchar* remote = g_dbus_error_get_remote_error(error);
      // An error sent by the peer has a D-Bus name; one raised locally has none, so its message is
      // used to keep the result non-empty.
      answer->error = remote ? remote : error->message;
      g_free(remote);
      g_error_free(error);
    }
    answer->done = true;
  }

  void invoke(const char* interface, const char* method, GVariant* parameters, GVariant** reply, std::string* error) {
    Answer answer;
    // A floating parameters variant is consumed by this call, so callers pass a fresh
    // g_variant_new and do not unref it.
    g_dbus_connection_call(connection, name.c_str(), "/org/mpris/MediaPlayer2", interface, method, parameters, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, finished, &answer);
    // A synchronous call would block the main loop that has to turn for the player to answer. The
    // answer lives in this stack frame, and finished writes into it through the pointer.
    testsupport::spinUntil([&] { return answer.done; });
    *reply = answer.reply;
    *error = answer.error;
  }

  std::string name;
  GDBusConnection* connection = nullptr;
};

} // namespace readaloudtest
