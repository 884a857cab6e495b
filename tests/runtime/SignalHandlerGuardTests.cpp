// A handler connected through gtkmm that throws (a damaged file read as JSON)
// is logged, and the window and its later clicks go on working.
#include <gtest/gtest.h>
#include <gtkmm.h>
#include <nlohmann/json.hpp>

#include "support/MainLoopWait.h"

#include <string>
#include <vector>

namespace {

// Warnings of every domain, kept while the test runs.
class WarningCapture {
public:
  WarningCapture() : previous(g_log_set_default_handler(keep, this)) {}
  ~WarningCapture() { g_log_set_default_handler(previous, nullptr); }
  bool contains(const std::string& text) const {
    for (const auto& message : messages)
      if (message.find(text) != std::string::npos) return true;
    return false;
  }

private:
  static void keep(const gchar*, GLogLevelFlags level, const gchar* message, gpointer self) {
    if (level & G_LOG_LEVEL_WARNING) static_cast<WarningCapture*>(self)->messages.emplace_back(message);
  }
  std::vector<std::string> messages;
  GLogFunc previous;
};

} // namespace

TEST(SignalHandlerGuard, AThrowingHandlerIsLoggedAndTheProgramGoesOn) {
  WarningCapture warnings;
  Gtk::Window window;
  Gtk::Button button("Open");
  button.set_name("damaged-file-button");
  window.set_child(button);
  window.present();

  int clicks = 0;
  std::string damaged = "{\"pages\": [1, 2";
  button.signal_clicked().connect([&] {
    ++clicks;
    const auto document = nlohmann::json::parse(damaged);
    damaged.clear();
  });
  // A real click as GTK sends it: through the widget's own "clicked" emission.
  g_signal_emit_by_name(button.gobj(), "clicked");
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(warnings.contains("signal handler: a callback threw"));
  EXPECT_TRUE(warnings.contains("parse error"));

  damaged = "{\"pages\": [1, 2]}";
  g_signal_emit_by_name(button.gobj(), "clicked");
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(damaged.empty()) << "the handler ran to its end";

  // Deferred work on the main loop goes through the same guard.
  bool later = false;
  Glib::signal_idle().connect_once([] { throw std::runtime_error("from idle work"); });
  Glib::signal_idle().connect_once([&] { later = true; });
  TALVO_WAIT_UNTIL(later);
  EXPECT_TRUE(warnings.contains("from idle work"));
}
