// The desktop's colour-scheme setting, read from a fake Settings portal that
// owns the portal's name on the session bus (scripts/test's private bus). The
// fake runs on a thread of its own: the first read is a blocking call.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "palvik/ColorSchemeMonitor.h"
#include "palvik/DesktopAppearancePortal.h"
#include "support/MainLoopWait.h"

namespace {

using palvik::ColorScheme;
using palvik::ColorSchemeMonitor;
using palvik::DesktopAppearancePortal;
using palvik::DesktopColorPreference;

// The interface the fake exports. GDBus uses it to route calls and check their argument types, so
// its signatures must match what methodCall unpacks and returns.
constexpr const char* settingsInterfaceXml = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
  </interface>
</node>)";

// Serves Read and sends SettingChanged over a bus connection of its own. The test thread
// constructs it, changes the setting and destroys it, while run and methodCall work on the fake's
// thread. The values both threads use while it runs are atomic.
class FakeSettingsPortal {
public:
  // Returns only once run has asked for the bus name, so code under test created on the next line
  // finds the portal there. The thread starts in the body, after all members have their initial
  // values, so those cannot overwrite what run stores.
  explicit FakeSettingsPortal(guint32 colorScheme) : scheme(colorScheme) {
    std::promise<void> ready;
    auto started = ready.get_future();
    thread = std::thread([this, &ready] { run(ready); });
    started.wait();
  }

  // Quitting the loop lets run go on to its cleanup, and the join waits for that, so the
  // connection is closed before the next test begins.
  ~FakeSettingsPortal() {
    g_main_loop_quit(loop);
    thread.join();
  }

  // What the desktop's setting says now, announced as the portal does.
  void change(guint32 colorScheme, const char* area = DesktopAppearancePortal::appearanceNamespace) {
    // Stored before the signal goes out, so a Read made in response to the signal already gets the
    // new value.
    scheme = colorScheme;
    // No destination is given, so the signal is a broadcast. Its value sits in one variant, unlike
    // the doubly wrapped answer of Read.
    g_dbus_connection_emit_signal(
        connection, nullptr, DesktopAppearancePortal::objectPath, DesktopAppearancePortal::interfaceName,
        "SettingChanged",
        g_variant_new("(ssv)", area, DesktopAppearancePortal::colorSchemeKey, g_variant_new_uint32(colorScheme)),
        nullptr);
    // Emitting only queues the message; the flush waits until it has been written out.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
  }

  int reads() const { return readCount; }

private:
  // The whole life of the fake's thread: set up, report ready, serve until the loop is quit, then
  // take everything down in the same thread.
  void run(std::promise<void>& ready) {
    GMainContext* context = g_main_context_new();
    // Must come before the connection is made and the object registered: GDBus delivers method
    // calls to the context that was the thread default at registration. This lets the fake answer
    // while the test thread is blocked in its first read.
    g_main_context_push_thread_default(context);
    loop = g_main_loop_new(context, false);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A private connection instead of the process-wide shared one, so it can be closed at the end
    // without cutting off other users of the bus.
    connection =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(settingsInterfaceXml, nullptr);
    static const GDBusInterfaceVTable vtable{.method_call = &FakeSettingsPortal::methodCall,
                                             .get_property = nullptr,
                                             .set_property = nullptr,
                                             .padding = {}};
    // Registered before the name is requested, so that whoever finds the name also finds the
    // object behind it. The this pointer comes back as the last argument of methodCall.
    const guint registration = g_dbus_connection_register_object(connection, DesktopAppearancePortal::objectPath,
                                                                 node->interfaces[0], &vtable, this, nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", DesktopAppearancePortal::busName, 4u /* do not queue */), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (owned) g_variant_unref(owned);
    // Only now may the constructor return: loop and connection are set, and the destructor and
    // change use them from the test thread without a lock.
    ready.set_value();
    g_main_loop_run(loop);
    g_dbus_connection_unregister_object(connection, registration);
    g_dbus_node_info_unref(node);
    // Closing the connection gives the name up.
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    g_main_loop_unref(loop);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  static void methodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                         GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<FakeSettingsPortal*>(self);
    const gchar* area = nullptr;
    const gchar* key = nullptr;
    // The & in the format borrows the strings from parameters, so they are not freed here.
    g_variant_get(parameters, "(&s&s)", &area, &key);
    // Counts every Read, those for unknown keys included.
    ++portal->readCount;
    if (g_strcmp0(area, DesktopAppearancePortal::appearanceNamespace) != 0 ||
        g_strcmp0(key, DesktopAppearancePortal::colorSchemeKey) != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound", "no such key");
      return;
    }
    // The portal's Read answers a variant inside the variant.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(portal->scheme.load()))));
  }

  // Written by change on the test thread and read by methodCall on the fake's thread.
  std::atomic<guint32> scheme;
  std::atomic<int> readCount{0};
  std::thread thread;
  // Set once by run before it reports ready, as is the connection below.
  GMainLoop* loop = nullptr;
  GDBusConnection* connection = nullptr;
};

TEST(DesktopAppearancePortal, PortalValuesAndTheOrderOfTheSources) {
  struct Case {
    Glib::VariantBase value;
    DesktopColorPreference expected;
  };
  // Only 1 and 2 express a preference. Unknown numbers such as 7, a value of another type and an
  // empty variant all count as none. A number wrapped in a second variant is unpacked, since that
  // is how Read answers.
  const Case values[] = {
      {Glib::Variant<guint32>::create(1), DesktopColorPreference::preferDark},
      {Glib::Variant<guint32>::create(2), DesktopColorPreference::preferLight},
      {Glib::Variant<guint32>::create(0), DesktopColorPreference::noPreference},
      {Glib::Variant<guint32>::create(7), DesktopColorPreference::noPreference},
      {Glib::Variant<Glib::VariantBase>::create(Glib::Variant<guint32>::create(1)), DesktopColorPreference::preferDark},
      {Glib::Variant<Glib::ustring>::create("dark"), DesktopColorPreference::noPreference},
      {Glib::VariantBase(), DesktopColorPreference::noPreference},
  };
  for (const auto& [value, expected] : values) EXPECT_EQ(DesktopAppearancePortal::fromPortalValue(value), expected);

  using Sources = ColorSchemeMonitor::Sources;
  struct Order {
    Sources sources;
    ColorScheme expected;
  };
  // Each source lists GTK's prefer-dark flag, the theme name, the GTK_THEME value and the
  // desktop's preference. In the third row the desktop has no preference, so the flag decides. In
  // the fourth GTK_THEME names a theme without ":dark", which means light even against a dark
  // desktop.
  const Order orders[] = {
      // The desktop's setting wins over GTK's settings...
      {{false, "Adwaita", "", DesktopColorPreference::preferDark}, ColorScheme::dark},
      {{true, "Adwaita-dark", "", DesktopColorPreference::preferLight}, ColorScheme::light},
      {{true, "Adwaita", "", DesktopColorPreference::noPreference}, ColorScheme::dark},
      // ...and GTK_THEME over both, as it does for GTK's own theme.
      {{false, "Adwaita", "Adwaita", DesktopColorPreference::preferDark}, ColorScheme::light},
      {{false, "Adwaita", "Adwaita:dark", DesktopColorPreference::preferLight}, ColorScheme::dark},
  };
  for (const auto& [sources, expected] : orders) EXPECT_EQ(ColorSchemeMonitor::schemeFor(sources), expected);
}

// No fake runs here, so nobody owns the portal's name. The failed read must end as no preference,
// without a call to the change handler.
TEST(DesktopAppearancePortal, WithoutAPortalThereIsNoPreference) {
  int changes = 0;
  DesktopAppearancePortal portal([&](DesktopColorPreference) { ++changes; });
  EXPECT_EQ(portal.current(), DesktopColorPreference::noPreference);
  EXPECT_EQ(changes, 0);
}

TEST(DesktopAppearancePortal, ReadsTheSettingAndFollowsItsChanges) {
  FakeSettingsPortal fake(1);
  std::vector<DesktopColorPreference> changes;
  DesktopAppearancePortal portal([&](DesktopColorPreference preference) { changes.push_back(preference); });
  EXPECT_EQ(portal.current(), DesktopColorPreference::preferDark);
  // One read is enough for the start value; the changes below are followed through the signal.
  EXPECT_EQ(fake.reads(), 1);

  fake.change(2);
  TALVO_WAIT_UNTIL(portal.current() == DesktopColorPreference::preferLight);
  // Another namespace's key of the same name is not the colour scheme.
  fake.change(1, "org.example.other");
  // Sent after the foreign signal over the same connection, so it also arrives after it. Once this
  // change is seen the foreign one has been handled, and had it been taken for the colour scheme,
  // preferDark would stand in the list below.
  fake.change(0);
  TALVO_WAIT_UNTIL(portal.current() == DesktopColorPreference::noPreference);
  // The starting value is not in the list: the handler hears of changes only.
  EXPECT_EQ(changes, (std::vector{DesktopColorPreference::preferLight, DesktopColorPreference::noPreference}));
}

// The shared monitor is made once per process: this is the only test that makes it.
TEST(DesktopAppearancePortal, TheAppsSchemeAndGtksOwnWidgetsFollowTheDesktopLive) {
  // GTK_THEME outranks the desktop's setting, so one inherited from the environment would decide
  // the result. The two settings below then make GTK's own answer light, so that a dark result can
  // only come from the portal.
  g_unsetenv("GTK_THEME");
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_theme_name() = "Adwaita";
  settings->property_gtk_application_prefer_dark_theme() = false;

  // Must exist before the shared monitor is made, so that the monitor starts out with the portal's
  // dark value.
  FakeSettingsPortal fake(1);
  auto& monitor = ColorSchemeMonitor::shared();
  std::vector<ColorScheme> published;
  monitor.signalChanged().connect([&](ColorScheme scheme) { published.push_back(scheme); });
  EXPECT_EQ(monitor.current(), ColorScheme::dark);
  // The monitor also writes the scheme into GTK's flag, which is how GTK's own widgets follow it.
  EXPECT_TRUE(settings->property_gtk_application_prefer_dark_theme().get_value());

  fake.change(2);
  TALVO_WAIT_UNTIL(monitor.current() == ColorScheme::light);
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  fake.change(1);
  TALVO_WAIT_UNTIL(monitor.current() == ColorScheme::dark);
  // With no preference left, GTK's own setting decides again, as it was before.
  fake.change(0);
  TALVO_WAIT_UNTIL(monitor.current() == ColorScheme::light);
  // The flag was true while the desktop asked for dark. Had the monitor taken its own written
  // value for the user's setting, the scheme would have stayed dark; instead the false set at the
  // top is back.
  EXPECT_FALSE(settings->property_gtk_application_prefer_dark_theme().get_value());
  // The initial dark is missing because the handler was connected after the monitor had been made.
  EXPECT_EQ(published, (std::vector{ColorScheme::light, ColorScheme::dark, ColorScheme::light}));
}

} // namespace
