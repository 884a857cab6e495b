#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include "app/launch/RendererChoice.h"
#include "runtime/SignalHandlerGuard.h"
#include "runtime/UserDefaults.h"
#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::TempTalvoHome home;
  // Names answer only the loopback: nothing a suite does reaches the outside
  // network (the home page's default shortcuts ask for their icons, for one).
  testsupport::TestResolver offline({"localhost"});
  // Windows draw with the renderer the program picks here. GTK's GL renderer on
  // a software rasteriser redraws the whole window each frame: under load an
  // animation then leaves the main loop, where a suite's loopback server and
  // its clients also run, too little time to answer within a wait.
  app::applyWindowRenderer(app::chooseRenderer(app::readRendererFacts()));
  // GUI suites run under Xvfb (scripts/test); without a display they cannot run.
  if (!gtk_init_check()) {
    fprintf(stderr, "no display: run GUI suites under xvfb-run\n");
    return 1;
  }
  // gtkmm widgets need their wrappers registered even without a Gtk::Application.
  Gtk::init_gtkmm_internals();
  runtime::guardSignalHandlers();
  const int result = RUN_ALL_TESTS();
  // Settings still being written land in the home before it is removed, while
  // everything a failed write reports to is still alive.
  runtime::UserDefaults::resetStandard();
  return result;
}
