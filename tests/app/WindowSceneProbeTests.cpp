// The probe every top-level screen places: the window's scene and its minimum size.
#include <gtest/gtest.h>
#include <gtkmm.h>

#include "app/probes/WindowSceneProbe.h"
#include "support/MainLoopWait.h"

namespace {

using namespace std::chrono_literals;

// Attaches the scene identifier to the window before presenting it, so a probe placed inside later
// finds it already there. The destructor destroys the window when the test leaves its scope.
struct SceneWindow {
  SceneWindow(int width, int height, const char* scene) {
    window.set_default_size(width, height);
    // The window's object data owns this copy of the string and releases it with g_free, so the
    // caller's pointer need not outlive the constructor.
    g_object_set_data_full(G_OBJECT(window.gobj()), app::WindowSceneProbe::windowIdentifierKey, g_strdup(scene),
                           g_free);
    window.present();
  }
  ~SceneWindow() { window.destroy(); }
  Gtk::Window window;
};

TEST(WindowSceneProbe, ReportsTheWindowsSceneAndKeepsItsMinimumSize) {
  std::vector<std::string> reports;
  auto* probe = Gtk::make_managed<app::WindowSceneProbe>([&](const std::string& id) { reports.push_back(id); });
  SceneWindow first(800, 600, "scene-A");
  first.window.set_child(*probe);
  TALVO_WAIT_UNTIL(reports.size() == 1);
  EXPECT_EQ(reports[0], "scene-A");
  int width = 0;
  int height = 0;
  first.window.get_size_request(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  // A window cannot be made smaller than that any more.
  first.window.set_default_size(300, 200);
  TALVO_WAIT_UNTIL(first.window.get_width() >= 640 && first.window.get_height() >= 480);

  // The identifier has not changed, so asking again must report nothing; the 200 ms of main loop
  // give a late report time to show up.
  probe->refreshIdentifier();
  testsupport::spinFor(200ms);
  EXPECT_EQ(reports.size(), 1u);

  SceneWindow second(800, 600, "scene-B");
  first.window.unset_child();
  // Both callbacks append to the same list, so the second probe's report makes the count two.
  auto* other = Gtk::make_managed<app::WindowSceneProbe>([&](const std::string& id) { reports.push_back(id); });
  second.window.set_child(*other);
  TALVO_WAIT_UNTIL(reports.size() == 2);
  EXPECT_EQ(reports[1], "scene-B");
}

} // namespace
