#include <gtest/gtest.h>
#include <gtkmm.h>
#include <gtkmm/init.h>

#include "runtime/SignalHandlerGuard.h"
#include "support/TempTalvoHome.h"
#include "support/TestResolver.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  testsupport::TempTalvoHome home;
  // Names answer only the loopback: nothing a suite does reaches the outside
  // network (the home page's default shortcuts ask for their icons, for one).
  testsupport::TestResolver offline({"localhost"});
  // GUI suites run under Xvfb (scripts/test); without a display they cannot run.
  if (!gtk_init_check()) {
    fprintf(stderr, "no display: run GUI suites under xvfb-run\n");
    return 1;
  }
  // gtkmm widgets need their wrappers registered even without a Gtk::Application.
  Gtk::init_gtkmm_internals();
  runtime::guardSignalHandlers();
  return RUN_ALL_TESTS();
}
